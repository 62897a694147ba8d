/*
 * Checks the file a save is about to replace and hands back its stat, from which
 * take_over_identity copies owner, group and permission bits onto the new file.
 */
#include "files/replaced_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_errors.h"

namespace pelm {

std::optional<struct stat> replaced_file(int folder, const std::string& name, const std::string& shown) {
  struct stat st{};
  // A symbolic link is looked at itself, so it is refused below as no regular file.
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    raise_errno(kPathFileAccessError, "cannot replace", shown);
  }
  if (!S_ISREG(st.st_mode)) not_a_regular_file("cannot replace", shown);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    throw file_error(kPermissionDenied, "cannot replace", shown, "it is write-protected");
  }
  if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) raise_errno(kPermissionDenied, "cannot replace", shown);
  return st;
}

void take_over_identity(int fd, const struct stat& old, const std::string& shown) {
  // An owner that is refused fails the whole call, so the group is then tried alone.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno == EPERM) {
    // Whether the group was kept is read back below.
    [[maybe_unused]] const int group_kept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  mode_t mode = old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  struct stat now{};
  if (::fstat(fd, &now) != 0 || now.st_gid != old.st_gid) {
    // Old mode 0664 with the group lost: others' 04 shifts to 040, group 060 becomes 040, giving
    // 0644.
    const mode_t others_as_group = (mode & S_IRWXO) << 3;
    mode = (mode & ~S_IRWXG) | (mode & S_IRWXG & others_as_group);
  }
  if (::fchmod(fd, mode) != 0) raise_errno(kPathFileAccessError, "cannot save", shown);
}

}  // namespace pelm
