#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/sensor_line.h"
#include "sim/frame_source.h"
#include "sim/sim_options.h"

namespace pelm {
class SignalWatch;
}

namespace pelm::sim {

class Pty;

// Finds the sensor's scan request in a stream of bytes, wherever it starts;
// every other byte is ignored.
class RequestMatcher {
 public:
  // True when this byte completes a request.
  bool feed(std::uint8_t byte);

 private:
  std::array<std::uint8_t, line::kScanRequest.size()> last_{};
  std::size_t seen_ = 0;
};

struct ServeOptions {
  bool fast = false;
  bool silent = false;
  std::optional<std::uint64_t> hangup_after;
  std::string link;  // removed at the hang-up
};

// The sensor's side of the line: reads requests from the pty master and
// answers each with one frame, paced as 9600 baud with 8 data bits and 2
// stop bits (11 bits a byte) would carry it. Requests that arrive during a
// reply are answered after it, in turn.
class SensorServer {
 public:
  SensorServer(Pty& pty, FrameSource& frames, const ServeOptions& options, SignalWatch& signals)
      : pty_(pty), frames_(frames), options_(options), signals_(signals) {}

  // Serves until a termination signal, which leaves as pelm::Terminated.
  [[noreturn]] void serve();

 private:
  using Clock = std::chrono::steady_clock;

  bool replying() const { return sent_ < reply_.size(); }
  short events() const;
  Clock::time_point next_byte_due() const;
  void take_line_events(short revents);
  void take_requests();
  void start_reply();
  void send_due_bytes();
  std::size_t due_bytes() const;
  std::size_t write_some(std::size_t count);
  void hang_up();

  Pty& pty_;
  FrameSource& frames_;
  ServeOptions options_;
  SignalWatch& signals_;
  RequestMatcher matcher_;
  std::uint64_t waiting_requests_ = 0;
  RawFrame reply_{};
  std::size_t sent_ = reply_.size();  // nothing to send yet
  Clock::time_point reply_start_{};
  Clock::time_point line_free_at_{};  // when the last reply's last bit is out
  std::uint64_t total_sent_ = 0;
  bool write_blocked_ = false;
  bool dead_ = false;
};

// Runs the simulated sensor on the pty until SIGINT or SIGTERM, for the
// stand-alone program and the child alike. Returns the exit status.
int serve_until_signal(Pty& pty, const SimOptions& options);

}  // namespace pelm::sim
