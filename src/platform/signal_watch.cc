/*
 * Turns end signals and terminal resizes into ordinary control flow during a wait. The constructor
 * blocks the signals and opens a descriptor for them; waits poll it beside the caller's own, and
 * drain() runs the resize handler or throws. Waits and pauses alike end up in wait_events(), which
 * works from a deadline.
 */
#include "platform/signal_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pelm {
namespace {

sigset_t watched_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGQUIT);
  sigaddset(&set, SIGWINCH);
  return set;
}

}  // namespace

SignalWatch::SignalWatch() {
  const sigset_t set = watched_signals();
  // Blocked before the descriptor opens, so a signal arriving in between stays pending instead of
  // taking its default action.
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw std::system_error(errno, std::generic_category(), "sigprocmask");
  fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
}

SignalWatch::~SignalWatch() {
  if (fd_ >= 0) ::close(fd_);
  const sigset_t set = watched_signals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void SignalWatch::drain() {
  signalfd_siginfo info;
  // The descriptor is non-blocking: the read fails and ends the loop once no signal is left.
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGWINCH) {
      if (on_resize_) on_resize_();
    } else {
      throw Terminated(static_cast<int>(info.ssi_signo));
    }
  }
}

timespec poll_timeout(std::chrono::steady_clock::duration left) {
  const auto ns = std::chrono::ceil<std::chrono::nanoseconds>(left).count();
  if (ns <= 0) return timespec{0, 0};
  constexpr long long kPerSecond = 1'000'000'000;
  // With 1.5 s left this gives {1, 500000000}.
  return timespec{static_cast<time_t>(ns / kPerSecond), static_cast<long>(ns % kPerSecond)};
}

short SignalWatch::wait(int fd, short events, std::chrono::milliseconds timeout) {
  if (timeout.count() < 0) return wait_events(fd, events, std::nullopt);
  // Fixed once here, so a resize midway does not start the timeout afresh.
  return wait_events(fd, events, std::chrono::steady_clock::now() + timeout);
}

short SignalWatch::wait_until(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  return wait_events(fd, events, deadline);
}

short SignalWatch::wait_events(int fd, short events, std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {fd, events, 0}};
    timespec left{};
    if (deadline) left = poll_timeout(*deadline - std::chrono::steady_clock::now());
    const int n = ::ppoll(fds, fd >= 0 ? 2 : 1, deadline ? &left : nullptr, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "ppoll");
    }
    // Signals go first: an end signal throws even when `fd` is ready too. After a resize alone n
    // is 1, so the loop waits out the remaining time.
    if (fds[0].revents != 0) drain();
    if (fd >= 0 && fds[1].revents != 0) return fds[1].revents;
    if (n == 0) return 0;
  }
}

// A negative duration pauses until an end signal throws.
void SignalWatch::sleep_for(std::chrono::milliseconds duration) { wait(-1, 0, duration); }

}  // namespace pelm
