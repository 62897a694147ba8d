/*
 * Takes the end signals from a signalfd and keeps the number of the first in an atomic shared by
 * the signal thread and the callers of first(). With a cleanup, run() polls on its own thread and
 * calls end_now() once the grace time is over; without one, first() does the reading itself. The
 * destructor stops and joins the thread before it closes the descriptors the thread uses.
 */
#include "system/end_signals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

#include "system/exit_cleanup.h"

namespace pelm {
namespace {

int checked(int fd, const char* what) {
  if (fd < 0) throw std::system_error(errno, std::generic_category(), what);
  return fd;
}

void post(int event_fd) {
  const std::uint64_t one = 1;
  (void)!::write(event_fd, &one, sizeof one);
}

}  // namespace

sigset_t end_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
  return set;
}

EndSignals::EndSignals(ExitCleanup* cleanup) : cleanup_(cleanup) {
  const sigset_t set = end_signal_set();
  signal_fd_ = checked(signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK), "signalfd");
  wake_fd_ = checked(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd");
  stop_fd_ = checked(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd");
  if (threaded()) thread_ = std::thread([this] { run(); });
}

int EndSignals::first() {
  // Without a thread nothing else reads the signalfd, so the signal that woke a wait is taken
  // here.
  if (!threaded() && first_.load() == 0) take_signals();
  return first_.load();
}

EndSignals::~EndSignals() {
  post(stop_fd_);
  if (thread_.joinable()) thread_.join();
  // Once the program is ending, later end signals change nothing: those
  // still pending are taken here, so that no one meets them once the
  // signals are unblocked again.
  if (first_.load() != 0) take_signals();
  for (int fd : {signal_fd_, wake_fd_, stop_fd_}) ::close(fd);
}

void EndSignals::take_signals() {
  signalfd_siginfo info;
  while (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    int none = 0;
    // Succeeds only while the value is 0: with SIGINT read before SIGTERM, 2 is kept and the wake
    // descriptor is written once.
    if (first_.compare_exchange_strong(none, static_cast<int>(info.ssi_signo))) post(wake_fd_);
  }
}

// Runs on the signal thread, while the main thread may be anywhere.
void EndSignals::end_now() {
  cleanup_->put_back();
  ::_exit(128 + first_.load());
}

void EndSignals::run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline{};
  for (;;) {
    int wait_ms = -1;
    if (cleanup_ != nullptr && first_.load() != 0) {
      // Rounded up, so that 0.4 ms left polls for 1 ms rather than ending early.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) end_now();
      wait_ms = static_cast<int>(left);
    }
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, wait_ms) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    // Read before take_signals(), so that only the first signal sets the deadline and later ones
    // cannot put it off.
    const bool first_end = first_.load() == 0;
    take_signals();
    if (first_end && first_.load() != 0) deadline = Clock::now() + std::chrono::milliseconds(kGraceMs);
  }
}

}  // namespace pelm
