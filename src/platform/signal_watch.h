#pragma once

#include <chrono>
#include <functional>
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

  // The descriptor that turns readable while signals wait, for a wait that
  // cannot put it in a poll() of its own (the window's event loop); the
  // signals are still read through wait().
  int fd() const { return fd_; }

 private:
  // Reads the signals that are waiting; throws Terminated for an end signal.
  void drain();

  int fd_ = -1;
  std::function<void()> on_resize_;
};

}  // namespace pelm
