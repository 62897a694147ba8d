#include "system/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace pelm {

int write_all(int fd, std::span<const std::byte> bytes, FunctionRef<void()> wait_writable) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      wait_writable();
    } else if (n < 0 && errno != EINTR) {
      return errno;
    } else if (n == 0) {
      return EIO;  // a write that takes nothing and says no error would loop for ever
    }
  }
  return 0;
}

}  // namespace pelm
