#pragma once

#include <time.h>

#include <chrono>
#include <functional>
#include <optional>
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
  // The same up to a point in time, to the nanosecond: returns 0 only once
  // the deadline has passed, so a caller that waits for something due then
  // never wakes early to find it still due.
  short wait_until(int fd, short events, std::chrono::steady_clock::time_point deadline);

  void sleep_for(std::chrono::milliseconds duration);

 private:
  // Reads the signals that are waiting; throws Terminated for an end signal.
  void drain();
  short wait_events(int fd, short events, std::optional<std::chrono::steady_clock::time_point> deadline);

  int fd_ = -1;
  std::function<void()> on_resize_;
};

// The time left before a deadline as ppoll() takes it: rounded up to the
// nanosecond and never negative, so a wait that times out has lasted at
// least that long and a wait for a later deadline is never a zero wait.
timespec poll_timeout(std::chrono::steady_clock::duration left);

}  // namespace pelm
