#include "sensor/frame_stream.h"

#include <span>
#include <string>

#include "common/error.h"
#include "common/sensor_line.h"
#include "sensor/sensor_link.h"

namespace pelm {

FrameStream::FrameStream(SensorLink& link) : link_(link), timeout_(link.reply_timeout()) {}

void FrameStream::request(Time now) {
  awaiting_ = false;
  quiet_until_.reset();
  link_.reopen_if_needed();
  link_.send_request();
  received_ = 0;
  awaiting_ = true;
  last_heard_ = now;
}

std::optional<RawFrame> FrameStream::take(Time now) {
  quiet_until_.reset();
  if (!awaiting_) {
    drop_unasked();
    return std::nullopt;
  }
  try {
    return take_reply(now);
  } catch (const Error&) {
    awaiting_ = false;
    link_.end_scan(false);
    throw;
  }
}

std::optional<RawFrame> FrameStream::take_reply(Time now) {
  std::size_t arrived = 0;
  for (;;) {
    const std::size_t wanted = reply_.size() - received_;
    const std::size_t n = link_.read_available(std::span(reply_).subspan(received_));
    received_ += n;
    arrived += n;
    if (received_ == reply_.size()) {
      awaiting_ = false;
      link_.end_scan(true);
      return reply_;
    }
    if (n < wanted) break;
  }
  if (arrived > 0) {
    last_heard_ = now;
    // The rest cannot come faster than the line carries it, so the loop
    // need not wake for each byte until then. It looks again a few bytes
    // early, and takes the last ones as they come, so that a byte sent a
    // little late costs the frame no more than that.
    const std::size_t left = reply_.size() - received_;
    if (left > kBytesWatched) quiet_until_ = now + (left - kBytesWatched) * line::kByteTime;
  }
  if (timeout_.count() > 0 && now - last_heard_ >= timeout_) link_.time_out();
  return std::nullopt;
}

// Bytes that belong to no request (the rest of a reply after a pause) are
// taken as they come, so that the line never stays ready for a loop that
// waits on it.
void FrameStream::drop_unasked() {
  if (!link_.is_open()) return;
  RawFrame scratch;
  while (link_.read_available(scratch) > 0) {
  }
}

std::optional<FrameStream::Time> FrameStream::deadline() const {
  if (!awaiting_) return std::nullopt;
  std::optional<Time> deadline;
  if (timeout_.count() > 0) deadline = last_heard_ + timeout_;
  if (quiet_until_ && (!deadline || *quiet_until_ < *deadline)) deadline = quiet_until_;
  return deadline;
}

}  // namespace pelm
