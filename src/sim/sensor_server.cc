#include "sim/sensor_server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "system/signal_watch.h"
#include "sim/device_link.h"
#include "sim/pty.h"

namespace pelm::sim {
namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

bool RequestMatcher::feed(std::uint8_t byte) {
  std::rotate(last_.begin(), last_.begin() + 1, last_.end());
  last_.back() = byte;
  seen_ = std::min(seen_ + 1, last_.size());
  if (seen_ < last_.size() || last_ != line::kScanRequest) return false;
  seen_ = 0;  // a byte belongs to one request only
  return true;
}

void SensorServer::serve() {
  for (;;) {
    if (dead_) {
      // The line is gone; only a signal is left to wait for.
      signals_.wait(-1, 0);
      continue;
    }
    if (!replying() && waiting_requests_ > 0) start_reply();
    if (replying() && !write_blocked_) {
      // Between two bytes of a reply only the clock matters: a request
      // that comes meanwhile waits in the line's buffer and is answered
      // after this reply anyway, and not watching the line keeps each of
      // the reply's wake-ups cheap.
      signals_.wait_until(-1, 0, next_byte_due());
    } else {
      take_line_events(signals_.wait(pty_.master(), events()));
    }
    send_due_bytes();
  }
}

void SensorServer::take_line_events(short revents) {
  if ((revents & POLLIN) != 0) take_requests();
  if ((revents & POLLOUT) != 0) write_blocked_ = false;
  // While this side holds the slave open, the master cannot hang up.
  if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (revents & (POLLIN | POLLOUT)) == 0) {
    throw std::runtime_error("the pseudo-terminal failed");
  }
}

short SensorServer::events() const { return write_blocked_ ? POLLIN | POLLOUT : POLLIN; }

// The moment the next byte's last stop bit is out. The wait ends no sooner,
// so each wake-up finds a byte to send: no wait is cut to nothing while the
// byte is still on its way.
SensorServer::Clock::time_point SensorServer::next_byte_due() const {
  if (options_.fast) return Clock::now();
  return reply_start_ + line::kByteTime * static_cast<long>(sent_ + 1);
}

void SensorServer::take_requests() {
  std::array<std::uint8_t, 256> bytes;
  for (;;) {
    const ssize_t n = ::read(pty_.master(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) fail("read from the pseudo-terminal");
    for (ssize_t i = 0; i < n; ++i) {
      if (matcher_.feed(bytes[static_cast<std::size_t>(i)]) && !options_.silent) ++waiting_requests_;
    }
  }
}

void SensorServer::start_reply() {
  --waiting_requests_;
  reply_ = frames_.next();
  sent_ = 0;
  // A reply queued behind another follows it on the line without a gap.
  reply_start_ = std::max(Clock::now(), line_free_at_);
  line_free_at_ = reply_start_ + line::kByteTime * static_cast<long>(reply_.size());
}

// Bytes whose last stop bit would be on the line by now.
std::size_t SensorServer::due_bytes() const {
  if (options_.fast) return reply_.size();
  const auto elapsed = Clock::now() - reply_start_;
  const auto done = static_cast<std::size_t>(std::max<long>(0, static_cast<long>(elapsed / line::kByteTime)));
  return std::min(done, reply_.size());
}

void SensorServer::send_due_bytes() {
  if (!replying() || write_blocked_) return;
  const std::size_t due = due_bytes();
  std::size_t count = due > sent_ ? due - sent_ : 0;
  if (options_.hangup_after) {
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, *options_.hangup_after - total_sent_));
  }
  if (count > 0) {
    const std::size_t written = write_some(count);
    sent_ += written;
    total_sent_ += written;
  }
  if (options_.hangup_after && total_sent_ >= *options_.hangup_after) hang_up();
}

std::size_t SensorServer::write_some(std::size_t count) {
  for (;;) {
    const ssize_t n = ::write(pty_.master(), reply_.data() + sent_, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EAGAIN) {
      // The program is not reading and the line's buffer is full.
      write_blocked_ = true;
      return 0;
    }
    if (errno != EINTR) fail("write to the pseudo-terminal");
  }
}

// As when an adapter is pulled out: the program's side sees a hang-up, and
// the device disappears so that it cannot be opened again.
void SensorServer::hang_up() {
  // The name goes first, so nobody can open it once the line is dead: the
  // pty's number is free after the close and may soon serve another line.
  remove_device_link(options_.link, pty_.slave_path());
  pty_.close_slave();
  pty_.close_master();
  dead_ = true;
}

int serve_until_signal(Pty& pty, const SimOptions& options) {
  SignalWatch signals;
  const std::unique_ptr<FrameSource> frames = make_frame_source(options);
  SensorServer server(pty, *frames, {options.fast, options.silent, options.hangup_after, options.link}, signals);
  try {
    server.serve();
  } catch (const Terminated&) {
    return 0;
  }
}

}  // namespace pelm::sim
