#include "files/database_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_errors.h"

namespace pelm {
namespace {

// Non-blocking, so that a FIFO that takes the name in between fails the
// open instead of waiting; never through a link the walk did not check.
constexpr int kCreateFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

}  // namespace

// A file that exists is looked at, never opened: SQLite's locks are the
// process's, and closing any descriptor of the file would let go of those
// that another connection of this process holds on it.
DatabaseFile::DatabaseFile(const std::string& path, const std::string& what)
    : place_(output_place(path, what)), shown_(shown_path(path)), what_(what) {
  const int folder = place_.folder.get();
  struct stat st{};
  if (::fstatat(folder, place_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) raise_errno(kPathFileAccessError, what_, shown_);
    const UniqueFd made(::openat(folder, place_.name.c_str(), kCreateFlags, kNewFileMode));
    if (!made) raise_errno(kPathFileAccessError, what_, shown_);
    if (::fstat(made.get(), &st) != 0 || !S_ISREG(st.st_mode)) not_a_regular_file(what_, shown_);
  } else {
    if (!S_ISREG(st.st_mode)) not_a_regular_file(what_, shown_);
    // The library would open a protected file for writing whenever the
    // access check lets it, as it always does for root.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      throw file_error(kPermissionDenied, what_, shown_, "it is write-protected");
    }
    if (::faccessat(folder, place_.name.c_str(), W_OK, AT_EACCESS) != 0) raise_errno(kPermissionDenied, what_, shown_);
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  check_companions();
}

void DatabaseFile::check_companions() const {
  for (const char* suffix : kCompanions) {
    const std::string name = place_.name + suffix;
    struct stat st{};
    if (::fstatat(place_.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      raise_errno(kPathFileAccessError, what_, shown_ + suffix);
    }
    if (!S_ISREG(st.st_mode)) not_a_regular_file(what_, shown_ + suffix);
  }
}

void DatabaseFile::confirm() const {
  struct stat named{};
  if (::fstatat(place_.folder.get(), place_.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != device_ || named.st_ino != inode_) {
    throw file_error(kPathFileAccessError, what_, shown_, "another file took its name while it was opened");
  }
  check_companions();
}

}  // namespace pelm
