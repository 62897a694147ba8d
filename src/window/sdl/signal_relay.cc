#include "window/sdl/signal_relay.h"

#include <SDL_events.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pelm {
namespace {

constexpr int kRetryMs = 50;

}  // namespace

SignalRelay::SignalRelay(int signal_fd, std::uint32_t event_type, std::uint32_t line_event_type)
    : signal_fd_(signal_fd), event_type_(event_type), line_event_type_(line_event_type) {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  // The thread inherits the signal mask, so the end signals stay blocked in
  // it and keep waiting on the descriptor for the signal watch to read.
  thread_ = std::thread([this] { run(); });
}

SignalRelay::~SignalRelay() {
  stopping_ = true;
  wake();
  thread_.join();
  ::close(wake_fd_);
}

void SignalRelay::rearm() {
  rearm_asked_ = true;
  wake();
}

void SignalRelay::watch_line(int fd) {
  line_fd_ = fd;
  ++line_asks_;
  wake();
}

void SignalRelay::wake() {
  const std::uint64_t one = 1;
  // The counter only grows; a full one still wakes the thread.
  [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

void SignalRelay::run() {
  bool armed = true;
  int line = -1;
  unsigned line_asks_seen = 0;
  while (!stopping_) {
    pollfd fds[3] = {{wake_fd_, POLLIN, 0}, {armed ? signal_fd_ : -1, POLLIN, 0}, {line, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;  // nothing sensible to do: the main thread's waits still see signals
    }
    if (fds[0].revents != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = ::read(wake_fd_, &count, sizeof count);
      if (rearm_asked_.exchange(false)) armed = true;
      if (const unsigned asks = line_asks_; asks != line_asks_seen) {
        line_asks_seen = asks;
        line = line_event_type_ != 0 ? line_fd_.load() : -1;
      }
      continue;
    }
    if (fds[1].revents != 0 && post(event_type_)) armed = false;
    if (fds[2].revents != 0 && post(line_event_type_)) line = -1;
  }
}

bool SignalRelay::post(std::uint32_t type) {
  SDL_Event event{};
  event.type = type;
  if (SDL_PushEvent(&event) == 1) return true;
  // SDL's queue is full: try again a little later rather than at once.
  pollfd later{wake_fd_, POLLIN, 0};
  ::poll(&later, 1, kRetryMs);
  return false;
}

}  // namespace pelm
