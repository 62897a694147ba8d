#include "files/binary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/error.h"

namespace pelm {
namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr int kTemporaryNameTries = 100;

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
  throw Error(error_code_from_errno(err, kDeviceIoError), "cannot " + what + " " + path + ": " + std::strerror(err));
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file next to `path`, so that the rename stays on one file system.
int create_temporary(const std::string& path, std::string& temporary) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string stem = folder + "." + name + "." + std::to_string(::getpid()) + ".";
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    temporary = stem + std::to_string(tries);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// `bytes` in a new temporary next to `path`, synced: 0, or the error of a
// write that failed, the temporary then left for the caller to remove.
int write_temporary(const std::string& path, std::span<const std::uint8_t> bytes, std::string& temporary) {
  const int fd = create_temporary(path, temporary);
  if (fd < 0) fail("create a file next to", path, errno);
  int err = 0;
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

// The rename only lasts across a power cut once its folder is synced; a
// folder that cannot be synced costs durability, not the picture.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_binary_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> block(kReadBlock);
  ssize_t n;
  while ((n = ::read(fd, block.data(), block.size())) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;  // a folder, or a failing disk
    bytes.insert(bytes.end(), block.begin(), block.begin() + n);
  }
  ::close(fd);
  if (n < 0) return std::nullopt;
  return bytes;
}

void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string temporary;
  int err = write_temporary(path, bytes, temporary);
  if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temporary.c_str());
    fail("write", path, err);
  }
  sync_folder(folder_of(path));
}

// The bytes go to a temporary first, and a hard link gives them their name:
// link() fails rather than replace a file, so a name taken meanwhile by
// someone else is never overwritten, and a reader never sees half a file.
std::string write_new_file(std::span<const std::uint8_t> bytes, const std::function<std::string(int number)>& name_for,
                           int tries) {
  const std::string first = name_for(1);
  std::string temporary;
  int err = write_temporary(first, bytes, temporary);
  std::string taken;
  for (int number = 1; err == 0 && taken.empty() && number <= tries; ++number) {
    const std::string name = number == 1 ? first : name_for(number);
    if (::link(temporary.c_str(), name.c_str()) == 0) {
      taken = name;
    } else if (errno != EEXIST) {
      err = errno;
    }
  }
  ::unlink(temporary.c_str());
  if (err != 0) fail("write", first, err);
  if (taken.empty()) throw Error(kPathFileAccessError, "cannot write " + first + ": every name like it is taken");
  sync_folder(folder_of(taken));
  return taken;
}

}  // namespace pelm
