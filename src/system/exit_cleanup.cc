#include "system/exit_cleanup.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pelm {
namespace {

constexpr int kResetTries = 10;
constexpr int kResetPauseMs = 2;

}  // namespace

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

// Each step is a system call that does not wait: the modes are set at once
// (TCSANOW, no drain), pending output to a line is dropped rather than sent,
// and the reset bytes go to a non-blocking descriptor of their own, so a
// terminal that is stopped or gone cannot hold the end up.
void ExitCleanup::put_back() noexcept {
  const std::lock_guard lock(mutex_);
  for (const std::string& path : temporaries_) ::unlink(path.c_str());
  for (const Line& line : lines_) {
    tcflush(line.fd, TCOFLUSH);
    tcsetattr(line.fd, TCSANOW, &line.modes);
    ::ioctl(line.fd, TIOCNXCL);
  }
  if (terminal_) reset_terminal(*terminal_);
}

// The main thread may be the one stuck, in a write to this very terminal
// whose output the operator stopped (Ctrl-S): while it waits there it holds
// the terminal's write lock, and the reset cannot go out. What the program's
// screen had not yet sent is of no use once it ends, so it is dropped, and
// the output is started again (turning XON/XOFF off for a moment does that
// for a stop by Ctrl-S, which TCOON leaves alone); the main thread's write
// then finishes, and the reset is tried a few times while it lets go of the
// lock.
void ExitCleanup::reset_terminal(const Terminal& terminal) noexcept {
  tcflush(terminal.fd, TCOFLUSH);
  termios flowing = terminal.modes;
  flowing.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(terminal.fd, TCSANOW, &flowing);
  tcflow(terminal.fd, TCOON);
  tcsetattr(terminal.fd, TCSANOW, &terminal.modes);
  if (terminal.reset_fd < 0 || terminal.reset.empty()) return;
  for (int tries = 0; tries < kResetTries; ++tries) {
    if (::write(terminal.reset_fd, terminal.reset.data(), terminal.reset.size()) >= 0 || errno != EAGAIN) return;
    ::poll(nullptr, 0, kResetPauseMs);
  }
}

}  // namespace pelm
