#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_errors.h"

namespace pelm {

// The open cannot wait even when the name changes to something else after
// the stat, since it does not block until fstat has said what was opened.
int open_regular(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) raise_errno(kPathFileAccessError, "cannot open", shown_path(path));
  if (!S_ISREG(st.st_mode)) not_a_regular_file("cannot open", path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) raise_errno(kPathFileAccessError, "cannot open", shown_path(path));
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    not_a_regular_file("cannot open", path);
  }
  return fd;
}

}  // namespace pelm
