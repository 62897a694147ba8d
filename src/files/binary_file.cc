/*
 * Reads a whole regular file into memory, never keeping more than one byte past the bound. stat
 * refuses special files and big ones before the file is opened; the open and the reads then guard
 * against a file that changes in between. A missing or unreadable file gives no value, while a
 * wrong kind or size throws.
 */
#include "files/binary_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/error.h"
#include "files/file_errors.h"
#include "files/regular_file.h"
#include "files/unique_fd.h"

namespace pelm {
namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

[[noreturn]] void too_big(const std::string& path, std::size_t max_bytes) {
  throw file_error(kPathFileAccessError, "cannot read", shown_path(path),
                   "it holds more than " + std::to_string(max_bytes) + " bytes");
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_binary_file(const std::string& path, std::size_t max_bytes) {
  struct stat st{};
  // stat follows links, so a link to a device is judged as the device.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) not_a_regular_file("cannot read", path);
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) too_big(path, max_bytes);
  UniqueFd fd;
  try {
    fd = UniqueFd(open_regular(path));
  } catch (const Error& error) {
    if (error.code() == kPathFileAccessError) throw;  // something else took the name
    return std::nullopt;
  }
  // The file may grow while it is read: one byte past the bound shows it.
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> block(std::min(kReadBlock, max_bytes + 1));
  for (;;) {
    // With a bound of 10 and 8 bytes held, this asks for at most 3. The request is never zero, so
    // n == 0 means the end of the file.
    const ssize_t n = ::read(fd.get(), block.data(), std::min(block.size(), max_bytes + 1 - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;  // a failing disk
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), block.begin(), block.begin() + n);
    if (bytes.size() > max_bytes) too_big(path, max_bytes);
  }
}

}  // namespace pelm
