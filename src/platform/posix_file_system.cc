#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/error.h"

namespace pelm {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kTemporaryNameTries = 100;

[[noreturn]] void raise_errno(int fallback) { throw Error(error_code_from_errno(errno, fallback)); }

void strip_carriage_return(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd), buffer_(kBufferSize) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  bool at_end() override { return begin_ == end_ && !fill(); }
  bool line_ended() const override { return line_ended_; }

  std::string read_line() override {
    if (at_end()) throw Error(kInputPastEnd);
    std::string line;
    line_ended_ = false;
    do {
      const char* start = buffer_.data() + begin_;
      const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
      if (lf != nullptr) {
        line.append(start, lf);
        begin_ += static_cast<std::size_t>(lf - start) + 1;
        line_ended_ = true;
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
    if (n < 0) raise_errno(kDeviceIoError);
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    eof_ = n == 0;
    return !eof_;
  }

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
  bool line_ended_ = true;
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
    failure_ = error_code_from_errno(errno, fallback);
    discard();
    throw Error(failure_);
  }

  void require_usable() const {
    if (failure_ != 0) throw Error(failure_);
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
};

class PosixAppendingFile : public AppendingFile {
 public:
  explicit PosixAppendingFile(int fd) : fd_(fd) {}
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
      const int code = n < 0 ? error_code_from_errno(errno, kDeviceIoError) : kDiskFull;
      // A part of a line would make the file end in a line that is no frame.
      if (n > 0 && ::ftruncate(fd_, size_) != 0) throw Error(error_code_from_errno(errno, kDeviceIoError));
      throw Error(code);
    }
    size_ += static_cast<off_t>(line_.size());
  }

 private:
  int fd_;
  off_t size_ = 0;  // the file holds this much, all whole lines
  std::string line_;
};

// The rename of a commit would replace a write-protected file or take the
// place of a folder; both are refused up front, as an in-place write would be.
void check_replaceable(const std::string& target) {
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) return;  // a new file
  if (S_ISDIR(st.st_mode)) throw Error(kPathFileAccessError);
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) raise_errno(kPermissionDenied);
}

}  // namespace

std::unique_ptr<InputFile> PosixFileSystem::open_for_reading(const std::string& name) {
  const int fd = ::open(path_of(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raise_errno(kPathFileAccessError);
  struct stat st{};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw Error(kPathFileAccessError);
  }
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<OutputFile> PosixFileSystem::create_replacing(const std::string& name) {
  const std::string target = path_of(name);
  check_replaceable(target);
  const std::string stem = path_of("." + name + "." + std::to_string(::getpid()) + ".");
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    std::string temporary = stem + std::to_string(temporaries_made_++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<PosixOutputFile>(fd, std::move(temporary), target, folder_);
    if (errno != EEXIST) raise_errno(kPathFileAccessError);
  }
  throw Error(kPathFileAccessError);
}

std::unique_ptr<AppendingFile> PosixFileSystem::create_appending(const std::string& name, Existing existing) {
  const int exclusive = existing == Existing::kRefuse ? O_EXCL : O_TRUNC;
  // Non-blocking, so that a FIFO of that name cannot hold the open up.
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | exclusive;
  const int fd = ::open(path_of(name).c_str(), flags, 0666);
  if (fd < 0) raise_errno(kPathFileAccessError);
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Error(kPathFileAccessError);
  }
  return std::make_unique<PosixAppendingFile>(fd);
}

}  // namespace pelm
