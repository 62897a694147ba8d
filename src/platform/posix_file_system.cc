#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/error.h"

namespace pelm {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kTemporaryNameTries = 100;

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

void strip_carriage_return(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)), buffer_(kBufferSize) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  bool at_end() override { return begin_ == end_ && !fill(); }

  std::string read_line() override {
    if (at_end()) throw Error(kInputPastEnd);
    std::string line;
    do {
      const char* start = buffer_.data() + begin_;
      const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
      if (lf != nullptr) {
        line.append(start, lf);
        begin_ += static_cast<std::size_t>(lf - start) + 1;
        break;
      }
      line.append(start, end_ - begin_);
      begin_ = end_;
    } while (fill());  // a last line without a line end is still a line
    strip_carriage_return(line);
    return line;
  }

 private:
  // Reads the next block once the buffer is used up; false at the end of the file.
  bool fill() {
    if (eof_) return false;
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) raise_errno(kDeviceIoError, "cannot read", shown_path(path_));
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    eof_ = n == 0;
    return !eof_;
  }

  int fd_;
  std::string path_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
};

// Makes the rename of a commit last across a power cut; a folder that
// cannot be synced costs durability, not correctness, so failures are let go.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string temporary, std::string target, std::string folder)
      : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)), folder_(std::move(folder)) {}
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
    temporary_.clear();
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
    temporary_.clear();
  }

  int fd_;
  std::string temporary_;  // empty once renamed or removed
  std::string target_;
  std::string folder_;
  std::string pending_;
  int failure_ = 0;
  std::string reason_;  // the system's words for failure_
};

// The rename of a commit would replace a write-protected file or take the
// place of a folder; both are refused up front, as an in-place write would be.
void check_replaceable(const std::string& target) {
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) return;  // a new file
  if (S_ISDIR(st.st_mode)) throw file_error(kPathFileAccessError, "cannot replace", shown_path(target), "it is a folder");
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    raise_errno(kPermissionDenied, "cannot replace", shown_path(target));
  }
}

}  // namespace

std::unique_ptr<InputFile> PosixFileSystem::open_for_reading(const std::string& name) {
  const std::string path = path_of(name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raise_errno(kPathFileAccessError, "cannot open", shown_path(path));
  struct stat st{};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw file_error(kPathFileAccessError, "cannot open", shown_path(path), "it is a folder");
  }
  return std::make_unique<PosixInputFile>(fd, path);
}

std::unique_ptr<OutputFile> PosixFileSystem::create_replacing(const std::string& name) {
  const std::string target = path_of(name);
  check_replaceable(target);
  const std::string stem = path_of("." + name + "." + std::to_string(::getpid()) + ".");
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    std::string temporary = stem + std::to_string(temporaries_made_++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<PosixOutputFile>(fd, std::move(temporary), target, folder_);
    if (errno != EEXIST) raise_errno(kPathFileAccessError, "cannot save", shown_path(target));
  }
  throw file_error(kPathFileAccessError, "cannot save", shown_path(target), "no free name for a temporary file");
}

}  // namespace pelm
