#include "sensor/frame_stream.h"

#include <span>
#include <string>

#include "common/error.h"
#include "common/number_format.h"
#include "sensor/sensor_link.h"

namespace pelm {

void FrameStream::request(Time now) {
  awaiting_ = false;
  if (!link_.is_open()) link_.open();
  link_.send_request();
  received_ = 0;
  awaiting_ = true;
  last_heard_ = now;
}

std::optional<RawFrame> FrameStream::take(Time now) {
  if (!awaiting_) {
    drop_unasked();
    return std::nullopt;
  }
  for (;;) {
    const std::size_t n = link_.read_available(std::span(reply_).subspan(received_));
    if (n == 0) break;
    received_ += n;
    last_heard_ = now;
    if (received_ == reply_.size()) {
      awaiting_ = false;
      return reply_;
    }
  }
  if (timeout_.count() > 0 && now - last_heard_ >= timeout_) {
    awaiting_ = false;
    const auto seconds = static_cast<float>(std::chrono::duration<double>(timeout_).count());
    throw Error(kDeviceIoError, "the sensor stopped answering (nothing for" + format_number(seconds) + "s)");
  }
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
  if (!awaiting_ || timeout_.count() <= 0) return std::nullopt;
  return last_heard_ + timeout_;
}

}  // namespace pelm
