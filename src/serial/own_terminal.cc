#include "serial/own_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <initializer_list>

namespace pelm {
namespace {

constexpr unsigned kTtyMajor = 5;
constexpr unsigned kTtyMinor = 0;  // /dev/tty: whichever is the controlling terminal

bool same_device(dev_t a, dev_t b) { return major(a) == major(b) && minor(a) == minor(b); }

// /dev/tty itself has one device number for every process; the kernel
// tells which terminal stands behind it.
bool is_controlling_terminal(dev_t rdev) {
  const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;  // no controlling terminal
  unsigned int real = 0;
  const bool known = ::ioctl(fd, TIOCGDEV, &real) == 0;
  ::close(fd);
  return known && same_device(static_cast<dev_t>(real), rdev);
}

}  // namespace

bool is_own_terminal(dev_t rdev) {
  if (same_device(rdev, makedev(kTtyMajor, kTtyMinor))) return true;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat st{};
    if (::isatty(fd) && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && same_device(st.st_rdev, rdev)) return true;
  }
  return is_controlling_terminal(rdev);
}

}  // namespace pelm
