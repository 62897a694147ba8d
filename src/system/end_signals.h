#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

namespace pelm {

class ExitCleanup;

// SIGINT, SIGTERM, SIGHUP and SIGQUIT: the ways the operator or the system
// asks the program to end.
sigset_t end_signal_set();

// The end signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are taken by a thread
// of their own, so that one is seen at once wherever the main thread is.
// The first one is kept, and the wake descriptor becomes readable for good:
// the main thread's waits watch it and end the program the normal way,
// unwinding to main with every destructor run.
//
// With a cleanup, the thread also makes sure the end comes: if the main
// thread has not finished within the grace time (it is stuck in a blocking
// call, or busy), the thread puts back what the cleanup holds and ends the
// process with 128 + the first signal. Later signals change nothing.
//
// Without a cleanup (tests, the simulated sensor) there is no thread: the
// waits watch the signalfd itself. A process that may fork while it runs
// (a test starting a simulated sensor in a child) must not have threads,
// since the child could inherit a lock that a thread held at the fork.
//
// The signals must already be blocked in every thread when this is made:
// the thread reads them from a signalfd of its own, which no other reader
// competes for.
class EndSignals {
 public:
  static constexpr int kGraceMs = 50;

  explicit EndSignals(ExitCleanup* cleanup);
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // Readable once an end signal has come.
  int wake_fd() const { return threaded() || first_.load() != 0 ? wake_fd_ : signal_fd_; }
  // The first end signal; 0 while none has come.
  int first();

 private:
  bool threaded() const { return cleanup_ != nullptr; }
  void run();
  void take_signals();
  [[noreturn]] void end_now();

  ExitCleanup* cleanup_;
  int signal_fd_ = -1;
  int wake_fd_ = -1;
  int stop_fd_ = -1;
  std::atomic<int> first_{0};
  std::thread thread_;
};

}  // namespace pelm
