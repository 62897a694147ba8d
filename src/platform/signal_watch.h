#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>

namespace pelm {

// Thrown out of a wait when the operator or the system asks the program to
// end (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP); main catches it, the terminal is restored
// on the way out, and the program exits with 128 + signal.
struct Terminated : std::runtime_error {
  explicit Terminated(int sig) : std::runtime_error("terminated by signal"), signal(sig) {}
  int signal;
};

// Termination signals and terminal resizes are blocked and read from a
// signalfd, so that every blocking wait of the program (a key, a serial byte,
// a pause) watches for them in the same poll() as its own descriptor and
// nothing runs in a signal handler.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Called for each terminal resize that arrives during a wait.
  void on_resize(std::function<void()> handler) { on_resize_ = std::move(handler); }

  // Blocks until `fd` reports one of `events` (or POLLHUP/POLLERR/POLLNVAL)
  // and returns its revents. A negative fd waits for signals only, up to
  // `timeout` (negative: for ever), and returns 0 on a time-out.
  short wait(int fd, short events, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

  void sleep_for(std::chrono::milliseconds duration);

  // Blocks until one of `fds` reports an event (their revents are filled
  // in) or the deadline has passed; without a deadline, for ever. Negative
  // descriptors are left out, as poll() leaves them. The deadline is kept to
  // the nanosecond, so a loop that waits for it does not wake early and spin.
  void wait_any(std::span<pollfd> fds, std::optional<std::chrono::steady_clock::time_point> deadline);

 private:
  // Reads the signals that are waiting; throws Terminated for an end signal.
  void drain();

  int fd_ = -1;
  std::function<void()> on_resize_;
};

}  // namespace pelm
