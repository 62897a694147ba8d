/*
 * Writes each line to an open descriptor, going on after interrupted, blocked or partial writes
 * until all of it is out or an error ends it.
 */
#include "files/descriptor_lines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/error.h"

namespace pelm {

void DescriptorLines::append_line(std::string_view text) {
  line_.assign(text);
  line_ += '\n';
  std::size_t sent = 0;
  while (sent < line_.size()) {
    const ssize_t n = ::write(fd_, line_.data() + sent, line_.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking by whoever gave it: wait for room.
      pollfd room{fd_, POLLOUT, 0};
      ::poll(&room, 1, -1);
      // What poll() returned does not matter: the next write finds either room or the error.
      continue;
    }
    // A write of 0 bytes sets no errno, so EIO stands in for a stale value.
    const int err = n < 0 ? errno : EIO;
    throw Error(error_code_from_errno(err, kDeviceIoError),
                ErrorDetail{"cannot write", name_, ErrorDetail::Subject::kFile, std::strerror(err), ""});
  }
}

}  // namespace pelm
