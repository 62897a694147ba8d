#include "common/error.h"

#include <cerrno>

namespace pelm {

int error_code_from_errno(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case EIO:
      return kDeviceIoError;
    case EBADF:
      return kBadFileNumber;
    case EBUSY:
    case ENODEV:
    case ENXIO:
      return kDeviceUnavailable;
    case EISDIR:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathFileAccessError;
    default:
      return fallback;
  }
}

std::string naming(const std::string& subject, const std::string& what) {
  return what.find(subject) != std::string::npos ? what : subject + ": " + what;
}

}  // namespace pelm
