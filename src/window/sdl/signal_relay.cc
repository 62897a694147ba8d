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

SignalRelay::SignalRelay(int signal_fd, std::uint32_t event_type) : signal_fd_(signal_fd), event_type_(event_type) {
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

void SignalRelay::rearm() { wake(); }

void SignalRelay::wake() {
  const std::uint64_t one = 1;
  // The counter only grows; a full one still wakes the thread.
  [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

void SignalRelay::run() {
  bool armed = true;
  while (!stopping_) {
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {signal_fd_, POLLIN, 0}};
    if (::poll(fds, armed ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;  // nothing sensible to do: the main thread's waits still see signals
    }
    if (fds[0].revents != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = ::read(wake_fd_, &count, sizeof count);
      armed = true;
      continue;
    }
    if (fds[1].revents != 0) {
      SDL_Event event{};
      event.type = event_type_;
      if (SDL_PushEvent(&event) == 1) {
        armed = false;
      } else {
        // SDL's queue is full: try again a little later rather than at once.
        pollfd later{wake_fd_, POLLIN, 0};
        ::poll(&later, 1, kRetryMs);
      }
    }
  }
}

}  // namespace pelm
