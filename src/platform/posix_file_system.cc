#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/error.h"
#include "platform/exit_cleanup.h"
#include "platform/line_reader.h"

namespace pelm {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kTemporaryNameTries = 100;
// A replaced file is first written under an owner-only mode; a new file
// gets what the umask leaves of the usual 0666.
constexpr mode_t kReplacingMode = 0600;
constexpr mode_t kNewFileMode = 0666;

// The error of a failed call on `path`, in plain words: what failed, on
// which file, and the system's reason.
Error file_error(int code, std::string what, const std::string& path, std::string reason) {
  return Error(code, ErrorDetail{std::move(what), path, ErrorDetail::Subject::kFile, std::move(reason), {}});
}

[[noreturn]] void raise_errno(int fallback, std::string what, const std::string& path) {
  const int err = errno;
  throw file_error(error_code_from_errno(err, fallback), std::move(what), path, std::strerror(err));
}

// The operator is told where a file was looked for, so a relative folder is
// shown from the root.
std::string shown_path(const std::string& path) {
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  return failed ? path : absolute.lexically_normal().string();
}

[[noreturn]] void not_a_regular_file(std::string what, const std::string& path) {
  throw file_error(kPathFileAccessError, std::move(what), shown_path(path), "not a regular file");
}

class PosixInputFile : public LineReader {
 public:
  PosixInputFile(int fd, std::string path) : LineReader(kBufferSize), fd_(fd), path_(std::move(path)) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

 private:
  std::size_t read_block(char* out, std::size_t size) override {
    ssize_t n;
    do {
      n = ::read(fd_, out, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) raise_errno(kDeviceIoError, "cannot read", shown_path(path_));
    return static_cast<std::size_t>(n);
  }

  int fd_;
  std::string path_;
};

// Opening a FIFO waits for a writer and opening a device may wait on, or
// change, the device, so only a regular file is opened at all; and the open
// cannot wait even when the name changes to something else in between,
// since it is non-blocking until fstat has said what was opened. A symbolic
// link to a regular file is read as that file.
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

// Makes the rename of a commit last across a power cut; a folder that
// cannot be synced costs durability, not correctness, so failures are let go.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string temporary, std::string target, std::string folder, ExitCleanup* cleanup)
      : fd_(fd),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        folder_(std::move(folder)),
        cleanup_(cleanup) {
    if (cleanup_ != nullptr) cleanup_->keep_temporary(temporary_);
  }
  ~PosixOutputFile() override { discard(); }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  void write_line(std::string_view text) override {
    require_usable();
    pending_.append(text);
    pending_.append("\r\n");
    if (pending_.size() >= kBufferSize) flush();
  }

  void commit() override {
    require_usable();
    flush();
    if (::fsync(fd_) != 0) fail(kDeviceIoError);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(kDeviceIoError);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(kPathFileAccessError);
    forget_temporary();
    sync_folder(folder_);
  }

 private:
  void flush() {
    std::size_t done = 0;
    while (done < pending_.size()) {
      const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(kDeviceIoError);
      done += static_cast<std::size_t>(n);
    }
    pending_.clear();
  }

  // A failed output is finished: its temporary file goes at once, and any
  // further use raises the same error again.
  [[noreturn]] void fail(int fallback) {
    const int err = errno;
    failure_ = error_code_from_errno(err, fallback);
    reason_ = std::strerror(err);
    discard();
    throw failure();
  }

  Error failure() const { return file_error(failure_, "cannot save", shown_path(target_), reason_); }

  void require_usable() const {
    if (failure_ != 0) throw failure();
    if (temporary_.empty()) throw Error(kBadFileNumber);  // already committed
  }

  void discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    forget_temporary();
  }

  // Only once the file is gone or renamed: an end in between still finds
  // the temporary registered.
  void forget_temporary() {
    if (cleanup_ != nullptr && !temporary_.empty()) cleanup_->forget_temporary(temporary_);
    temporary_.clear();
  }

  int fd_;
  std::string temporary_;  // empty once renamed or removed
  std::string target_;
  std::string folder_;
  ExitCleanup* cleanup_;
  std::string pending_;
  int failure_ = 0;
  std::string reason_;  // the system's words for failure_
};

class PosixAppendingFile : public AppendingFile {
 public:
  PosixAppendingFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixAppendingFile() override { ::close(fd_); }
  PosixAppendingFile(const PosixAppendingFile&) = delete;
  PosixAppendingFile& operator=(const PosixAppendingFile&) = delete;

  void append_line(std::string_view text) override {
    line_.assign(text);
    line_ += '\n';
    for (;;) {
      const ssize_t n = ::write(fd_, line_.data(), line_.size());
      if (n == static_cast<ssize_t>(line_.size())) break;
      if (n < 0 && errno == EINTR) continue;
      const int err = n < 0 ? errno : ENOSPC;
      // A part of a line would make the file end in a line that is no frame.
      if (n > 0 && ::ftruncate(fd_, size_) != 0) raise_errno(kDeviceIoError, "cannot take back a part line of", path_);
      throw file_error(error_code_from_errno(err, kDeviceIoError), "cannot write", path_, std::strerror(err));
    }
    size_ += static_cast<off_t>(line_.size());
  }

 private:
  int fd_;
  std::string path_;
  off_t size_ = 0;  // the file holds this much, all whole lines
  std::string line_;
};

// The file a commit would replace, if there is one. The rename would put
// the new file in place whatever the old one's bits say, so its write
// protection is checked here, as an in-place write would check it; a file
// that no one may write is refused also for root, whom the access check
// always lets through.
std::optional<struct stat> replaced_file(const std::string& target) {
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    raise_errno(kPathFileAccessError, "cannot replace", shown_path(target));
  }
  if (!S_ISREG(st.st_mode)) not_a_regular_file("cannot replace", target);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    throw file_error(kPermissionDenied, "cannot replace", shown_path(target), "it is write-protected");
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    raise_errno(kPermissionDenied, "cannot replace", shown_path(target));
  }
  return st;
}

// The new file takes the old one's place, so it takes its owner, group and
// permission bits. An owner or group the program may not give stays its own
// (EPERM is no failure); members of a group that could not be kept were
// "others" to the old file, so that group gets no more than others had.
void take_over_identity(int fd, const struct stat& old, const std::string& target) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno == EPERM) {
    // Whether the group was kept is read back below.
    [[maybe_unused]] const int group_kept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  mode_t mode = old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  struct stat now{};
  if (::fstat(fd, &now) != 0 || now.st_gid != old.st_gid) {
    const mode_t others_as_group = (mode & S_IRWXO) << 3;
    mode = (mode & ~S_IRWXG) | (mode & S_IRWXG & others_as_group);
  }
  if (::fchmod(fd, mode) != 0) raise_errno(kPathFileAccessError, "cannot save", shown_path(target));
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process that made a temporary named "<stem><pid>.<n>"; nothing for
// any other name.
std::optional<pid_t> temporary_owner(std::string_view entry, std::string_view stem) {
  if (!entry.starts_with(stem)) return std::nullopt;
  entry.remove_prefix(stem.size());
  const std::size_t dot = entry.find('.');
  if (dot == std::string_view::npos || !all_digits(entry.substr(0, dot)) || !all_digits(entry.substr(dot + 1))) {
    return std::nullopt;
  }
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(entry.data(), entry.data() + dot, pid);
  if (ec != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

std::unique_ptr<InputFile> PosixFileSystem::open_for_reading(const std::string& name) {
  const std::string path = path_of(name);
  return std::make_unique<PosixInputFile>(open_regular(path), path);
}

// A run killed during a save leaves its temporary behind; once its process
// is gone, no one will ever commit or remove it but this.
void PosixFileSystem::remove_stale_temporaries(const std::string& folder, const std::string& base) const {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;  // the save itself will say what is wrong with the folder
  const std::string stem = "." + base + ".";
  while (const dirent* entry = ::readdir(dir)) {
    const std::optional<pid_t> owner = temporary_owner(entry->d_name, stem);
    if (owner && *owner != ::getpid() && ::kill(*owner, 0) != 0 && errno == ESRCH) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

std::unique_ptr<OutputFile> PosixFileSystem::create_replacing(const std::string& name) {
  const std::string target = path_of(name);
  const std::optional<struct stat> old = replaced_file(target);
  // The temporary lies in the target's own folder, also for a name that is
  // a path, so that the rename stays within one file system.
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == 0 ? "/" : target.substr(0, slash);
  const std::string base = target.substr(slash + 1);
  remove_stale_temporaries(folder, base);
  const std::string stem = target.substr(0, slash + 1) + "." + base + "." + std::to_string(::getpid()) + ".";
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    std::string temporary = stem + std::to_string(temporaries_made_++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          old ? kReplacingMode : kNewFileMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) raise_errno(kPathFileAccessError, "cannot save", shown_path(target));
    auto output = std::make_unique<PosixOutputFile>(fd, std::move(temporary), target, folder, cleanup_);
    if (old) take_over_identity(fd, *old, target);  // a failure drops the output, and its temporary with it
    return output;
  }
  throw file_error(kPathFileAccessError, "cannot save", shown_path(target), "no free name for a temporary file");
}

// As for the other files, only a regular file is written: anything else of
// that name is refused before it is opened, and the open cannot wait (on a
// FIFO that took the name in between) since it does not block.
std::unique_ptr<AppendingFile> PosixFileSystem::create_appending(const std::string& name, Existing existing) {
  const std::string path = path_of(name);
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) not_a_regular_file("cannot write", path);
  const int exclusive = existing == Existing::kRefuse ? O_EXCL : O_TRUNC;
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | exclusive;
  const int fd = ::open(path.c_str(), flags, kNewFileMode);
  if (fd < 0) raise_errno(kPathFileAccessError, "cannot create", shown_path(path));
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    not_a_regular_file("cannot write", path);
  }
  return std::make_unique<PosixAppendingFile>(fd, shown_path(path));
}

}  // namespace pelm
