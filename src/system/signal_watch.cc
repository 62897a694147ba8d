/*
 * Blocks the end signals and SIGWINCH, so that they arrive through descriptors, and polls those
 * descriptors together with the caller's in each wait. An end signal leaves the wait as
 * Terminated; a resize runs the callback and the wait goes on. The constructors call
 * take_signals() before they make the EndSignals, so that its thread, if there is one, inherits
 * the blocked mask.
 */
#include "system/signal_watch.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace pelm {
namespace {

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};

sigset_t watched_signals() {
  sigset_t set = end_signal_set();
  sigaddset(&set, SIGWINCH);
  return set;
}

sigset_t resize_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  return set;
}

// Never runs, since the signals stay blocked; it is only there so that the
// disposition is not the default one.
void never_called(int) {}

}  // namespace

void SignalWatch::take_signals(bool give_back) {
  give_back_ = give_back;
  const sigset_t set = watched_signals();
  if (pthread_sigmask(SIG_BLOCK, &set, &old_mask_) != 0) throw std::system_error(errno, std::generic_category(), "sigmask");
  struct sigaction action{};
  action.sa_handler = never_called;
  sigemptyset(&action.sa_mask);
  for (int k = 0; k < kWatched; ++k) sigaction(kWatchedSignals[k], &action, &old_actions_[k]);
  const sigset_t resize = resize_signal();
  resize_fd_ = signalfd(-1, &resize, SFD_CLOEXEC | SFD_NONBLOCK);
  if (resize_fd_ < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
}

SignalWatch::SignalWatch() {
  take_signals(true);
  ends_.emplace(nullptr);
}

SignalWatch::SignalWatch(ExitCleanup& cleanup) {
  take_signals(false);
  ends_.emplace(&cleanup);
}

SignalWatch::~SignalWatch() {
  ends_.reset();
  ::close(resize_fd_);
  // With a cleanup the mask and the handlers stay as they are, so a late signal is only left
  // pending.
  if (!give_back_) return;
  for (int k = 0; k < kWatched; ++k) sigaction(kWatchedSignals[k], &old_actions_[k], nullptr);
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

void SignalWatch::drain_resizes() {
  signalfd_siginfo info;
  while (::read(resize_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (on_resize_) on_resize_();
  }
}

// Rounds up and splits: 1.5 s left becomes 1 s and 500,000,000 ns. A deadline already passed gives
// zero, so that ppoll() looks once without blocking.
timespec poll_timeout(std::chrono::steady_clock::duration left) {
  const auto ns = std::chrono::ceil<std::chrono::nanoseconds>(left).count();
  if (ns <= 0) return timespec{0, 0};
  constexpr long long kPerSecond = 1'000'000'000;
  return timespec{static_cast<time_t>(ns / kPerSecond), static_cast<long>(ns % kPerSecond)};
}

void SignalWatch::wait_any(std::span<pollfd> fds, Deadline deadline) {
  using Clock = std::chrono::steady_clock;
  constexpr std::size_t kOwn = 2;  // the end signals' wake-up and the resizes
  constexpr std::size_t kMostWatched = 4;
  if (fds.size() > kMostWatched) throw std::invalid_argument("wait_any watches at most 4 descriptors");
  std::array<pollfd, kMostWatched + kOwn> all{};
  std::copy(fds.begin(), fds.end(), all.begin() + kOwn);
  for (;;) {
    // Without a thread this is the signalfd until first() has taken a signal and the eventfd
    // afterwards, so that later waits end too.
    all[0] = {ends_->wake_fd(), POLLIN, 0};
    all[1] = {resize_fd_, POLLIN, 0};
    timespec timeout{};
    if (deadline) timeout = poll_timeout(*deadline - Clock::now());
    const int n = ::ppoll(all.data(), fds.size() + kOwn, deadline ? &timeout : nullptr, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "ppoll");
    }
    // Checked before the caller's descriptors, so an end signal wins over input that came with it.
    if (all[0].revents != 0) throw Terminated(ends_->first());
    if (all[1].revents != 0) drain_resizes();
    bool ready = false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      fds[i].revents = all[i + kOwn].revents;
      ready = ready || fds[i].revents != 0;
    }
    // After a resize alone nothing is ready and n is 1, so the loop goes round with the time left:
    // 30 ms interrupted after 10 waits another 20.
    if (ready || n == 0) return;
  }
}

}  // namespace pelm
