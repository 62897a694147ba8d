#include "files/posix_appending_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_errors.h"

namespace pelm {

void PosixAppendingFile::append_line(std::string_view text) {
  line_.assign(text);
  line_ += '\n';
  for (;;) {
    const ssize_t n = ::write(fd_.get(), line_.data(), line_.size());
    if (n == static_cast<ssize_t>(line_.size())) return;
    if (n < 0 && errno == EINTR) continue;
    const int err = n < 0 ? errno : ENOSPC;
    if (n > 0) take_back(static_cast<std::size_t>(n));
    throw file_error(error_code_from_errno(err, kDeviceIoError), "cannot write", shown_, std::strerror(err));
  }
}

// A part of a line would make the file end in a line that is no frame. It
// is the file's end only while nobody else has appended since (a log may
// be shared by several runs); a part that others wrote after stays.
void PosixAppendingFile::take_back(std::size_t written) {
  const off_t end = ::lseek(fd_.get(), 0, SEEK_CUR);
  struct stat st{};
  if (end < 0 || ::fstat(fd_.get(), &st) != 0 || st.st_size != end) return;
  if (::ftruncate(fd_.get(), end - static_cast<off_t>(written)) != 0) {
    raise_errno(kDeviceIoError, "cannot take back a part line of", shown_);
  }
}

}  // namespace pelm
