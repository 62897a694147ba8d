#include "files/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_errors.h"
#include "system/exit_cleanup.h"

namespace pelm {
namespace {

constexpr int kTemporaryNameTries = 100;

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether `entry` is a name "<stem><pid>.<n>" as TemporaryFile makes them.
bool is_temporary_name(std::string_view entry, std::string_view stem) {
  if (!entry.starts_with(stem)) return false;
  entry.remove_prefix(stem.size());
  const std::size_t dot = entry.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view pid = entry.substr(0, dot);
  return all_digits(pid) && pid.find_first_not_of('0') != std::string_view::npos && all_digits(entry.substr(dot + 1));
}

// Whether `name` in `folder` is still the file open as `fd`.
bool still_named(int folder, const std::string& name, int fd) {
  struct stat by_name{}, open{};
  return ::fstatat(folder, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
         by_name.st_dev == open.st_dev && by_name.st_ino == open.st_ino;
}

enum class Locked { kYes, kTaken, kNoLocks };

// A file system without locks (some network ones) keeps its temporaries
// unlocked; nothing then ever takes them for stale.
Locked lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Locked::kYes;
  return errno == EWOULDBLOCK ? Locked::kTaken : Locked::kNoLocks;
}

void remove_if_stale(int folder, const std::string& name) {
  struct stat st{};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | flags));
  if (!fd) fd = UniqueFd(::openat(folder, name.c_str(), O_WRONLY | flags));  // a mode without read for the owner
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Held: its maker still writes it. Taken now, it stays this process's
  // until it is gone, so no saver can take it back in between.
  if (lock(fd.get()) != Locked::kYes || !still_named(folder, name, fd.get())) return;
  ::unlinkat(folder, name.c_str(), 0);
}

}  // namespace

TemporaryFile::TemporaryFile(const OutputPlace& place, mode_t mode, ExitCleanup* cleanup, unsigned& counter,
                             const std::string& shown)
    : folder_(::fcntl(place.folder.get(), F_DUPFD_CLOEXEC, 0)), cleanup_(cleanup) {
  if (!folder_) raise_errno(kPathFileAccessError, "cannot save", shown);
  const std::string stem = "." + place.name + "." + std::to_string(::getpid()) + ".";
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    name_ = stem + std::to_string(counter++);
    path_ = place.folder_path + "/" + name_;
    // Registered first: an end in the moment after the file appears still
    // finds it.
    if (cleanup_ != nullptr) cleanup_->keep_temporary(path_);
    UniqueFd fd(::openat(folder_.get(), name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                         mode));
    if (!fd) {
      const int err = errno;
      forget();
      if (err == EEXIST) continue;
      errno = err;
      raise_errno(kPathFileAccessError, "cannot save", shown);
    }
    const Locked locked = lock(fd.get());
    if (locked == Locked::kNoLocks || (locked == Locked::kYes && still_named(folder_.get(), name_, fd.get()))) {
      fd_ = std::move(fd);
      return;
    }
    // Another save's clean-up took it for stale in the moment before it was
    // locked, and removes it: a new name does.
    forget();
  }
  throw file_error(kPathFileAccessError, "cannot save", shown, "no free name for a temporary file");
}

int TemporaryFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int TemporaryFile::sync() { return ::fsync(fd_.get()) == 0 ? 0 : errno; }

int TemporaryFile::rename_to(const std::string& name) {
  if (::renameat(folder_.get(), name_.c_str(), folder_.get(), name.c_str()) != 0) return errno;
  forget();
  return 0;
}

int TemporaryFile::link_as(const std::string& name) {
  return ::linkat(folder_.get(), name_.c_str(), folder_.get(), name.c_str(), 0) == 0 ? 0 : errno;
}

// The lock is let go only after the name: no clean-up can see the file
// unlocked while it is still a temporary.
void TemporaryFile::remove() {
  if (!name_.empty()) ::unlinkat(folder_.get(), name_.c_str(), 0);
  forget();
  fd_.reset();
}

void TemporaryFile::close() {
  if (name_.empty()) fd_.reset();
}

void TemporaryFile::forget() {
  if (cleanup_ != nullptr && !path_.empty()) cleanup_->forget_temporary(path_);
  path_.clear();
  name_.clear();
}

void remove_stale_temporaries(int folder, const std::string& name) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;  // the save itself will say what is wrong with the folder
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  const std::string stem = "." + name + ".";
  while (const dirent* entry = ::readdir(dir)) {
    if (is_temporary_name(entry->d_name, stem)) remove_if_stale(folder, entry->d_name);
  }
  ::closedir(dir);
}

}  // namespace pelm
