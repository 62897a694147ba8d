#include "platform/exit_cleanup.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace pelm {

void ExitCleanup::keep_terminal(int fd, const termios& modes, std::string reset, int reset_fd) {
  const std::lock_guard lock(mutex_);
  terminal_ = Terminal{fd, modes, std::move(reset), reset_fd};
}

void ExitCleanup::forget_terminal() {
  const std::lock_guard lock(mutex_);
  terminal_.reset();
}

void ExitCleanup::keep_line(int fd, const termios& modes) {
  const std::lock_guard lock(mutex_);
  lines_.push_back({fd, modes});
}

void ExitCleanup::forget_line(int fd) {
  const std::lock_guard lock(mutex_);
  std::erase_if(lines_, [fd](const Line& line) { return line.fd == fd; });
}

void ExitCleanup::keep_temporary(const std::string& path) {
  const std::lock_guard lock(mutex_);
  temporaries_.push_back(path);
}

void ExitCleanup::forget_temporary(const std::string& path) {
  const std::lock_guard lock(mutex_);
  std::erase(temporaries_, path);
}

// Each step is one system call that does not wait: the modes are set at
// once (TCSANOW, no drain), pending output to a line is dropped rather than
// sent, and the reset bytes go to a non-blocking descriptor of their own, so
// a terminal that is stopped or gone cannot hold the end up.
void ExitCleanup::put_back() noexcept {
  const std::lock_guard lock(mutex_);
  for (const std::string& path : temporaries_) ::unlink(path.c_str());
  for (const Line& line : lines_) {
    tcflush(line.fd, TCOFLUSH);
    tcsetattr(line.fd, TCSANOW, &line.modes);
    ::ioctl(line.fd, TIOCNXCL);
  }
  if (!terminal_) return;
  tcsetattr(terminal_->fd, TCSANOW, &terminal_->modes);
  if (terminal_->reset_fd >= 0 && !terminal_->reset.empty()) {
    (void)!::write(terminal_->reset_fd, terminal_->reset.data(), terminal_->reset.size());
  }
}

}  // namespace pelm
