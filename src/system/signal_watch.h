#pragma once

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>

#include "services/terminated.h"
#include "system/descriptor_wait.h"
#include "system/end_signals.h"

namespace pelm {

class ExitCleanup;

// Termination signals and terminal resizes are blocked, so that nothing runs
// in a signal handler: resizes are read from a signalfd and the end signals
// by their own thread (EndSignals), and every blocking wait of the program
// (a key, a serial byte, a pause) watches for both in the same poll() as its
// own descriptor.
//
// The signals also get a handler that does nothing and never runs (they stay
// blocked), so that a library that installs its own handlers where it finds
// the default ones (curses does, for SIGINT, SIGTERM and SIGWINCH) leaves
// them alone.
class SignalWatch final : public DescriptorWait {
 public:
  // For tests and the simulated sensor: the signals are given back as they
  // were when the watch goes.
  SignalWatch();
  // The program's own: an end signal also ends the process through
  // `cleanup` when the normal way out does not come in time (see
  // EndSignals), and the signals stay blocked to the end of the process, so
  // that a second one can neither kill it nor reach a library's handler on
  // the way out.
  explicit SignalWatch(ExitCleanup& cleanup);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Called for each terminal resize that arrives during a wait.
  void on_resize(std::function<void()> handler) { on_resize_ = std::move(handler); }

  // Waits as DescriptorWait says; throws Terminated, with the first end
  // signal, once one has come.
  void wait_any(std::span<pollfd> fds, Deadline deadline) override;

  // Readable for good once an end signal has come, for a wait that cannot
  // put it in a poll() of its own (the window's event loop); wait() is
  // still what throws the Terminated.
  int end_fd() const { return ends_->wake_fd(); }

 private:
  static constexpr int kWatched = 5;

  // Blocks the signals and takes their handlers; `keep` says whether the
  // destructor gives them back.
  void take_signals(bool keep);
  // Reads the resizes that are waiting and tells the handler of each.
  void drain_resizes();

  bool give_back_ = true;
  sigset_t old_mask_{};
  std::array<struct sigaction, kWatched> old_actions_{};
  int resize_fd_ = -1;
  std::function<void()> on_resize_;
  std::optional<EndSignals> ends_;  // made once the signals are blocked
};

// The time left before a deadline as ppoll() takes it: rounded up to the
// nanosecond and never negative, so a wait that times out has lasted at
// least that long and a wait for a later deadline is never a zero wait.
timespec poll_timeout(std::chrono::steady_clock::duration left);

}  // namespace pelm
