#include "files/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/error.h"
#include "files/file_errors.h"
#include "files/output_place.h"
#include "files/posix_appending_file.h"
#include "files/posix_output_file.h"
#include "files/regular_file.h"
#include "files/replaced_file.h"
#include "files/temporary_file.h"
#include "services/line_reader.h"

namespace pelm {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// A replaced file is first written under an owner-only mode; a new file
// gets what the umask leaves of the usual 0666.
constexpr mode_t kReplacingMode = 0600;
constexpr mode_t kNewFileMode = 0666;
// Non-blocking, so that a FIFO that takes the name in between fails the
// open instead of waiting for a reader; and never through a link the walk
// did not check.
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

class PosixInputFile : public LineReader {
 public:
  PosixInputFile(int fd, std::string path) : LineReader(kBufferSize), fd_(fd), path_(std::move(path)) {}

 private:
  std::size_t read_block(char* out, std::size_t size) override {
    ssize_t n;
    do {
      n = ::read(fd_.get(), out, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) raise_errno(kDeviceIoError, "cannot read", shown_path(path_));
    return static_cast<std::size_t>(n);
  }

  UniqueFd fd_;
  std::string path_;
};

// The regular file opened, or error 75 for anything else that got the name.
UniqueFd regular_only(int fd, const std::string& shown) {
  UniqueFd file(fd);
  if (!file) raise_errno(kPathFileAccessError, "cannot create", shown);
  struct stat st{};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) not_a_regular_file("cannot write", shown);
  return file;
}

}  // namespace

std::unique_ptr<InputFile> PosixFileSystem::open_for_reading(const std::string& name) {
  const std::string path = path_of(name);
  return std::make_unique<PosixInputFile>(open_regular(path), path);
}

std::unique_ptr<OutputFile> PosixFileSystem::create_replacing(const std::string& name) {
  const std::string shown = shown_path(path_of(name));
  const OutputPlace place = output_place(path_of(name), "cannot save");
  const std::optional<struct stat> old = replaced_file(place.folder.get(), place.name, shown);
  remove_stale_temporaries(place.folder.get(), place.name);
  auto temporary =
      std::make_unique<TemporaryFile>(place, old ? kReplacingMode : kNewFileMode, cleanup_, temporaries_made_, shown);
  if (old) take_over_identity(temporary->fd(), *old, shown);  // a failure drops the temporary
  return std::make_unique<PosixOutputFile>(std::move(temporary), place.name, name, shown, std::nullopt);
}

std::unique_ptr<OutputFile> PosixFileSystem::create_new(const NewFileNames& names) {
  const std::string shown = shown_path(path_of(names.name_for(1)));
  const OutputPlace place = output_place(path_of(names.family), "cannot save", false);
  remove_stale_temporaries(place.folder.get(), place.name);
  auto temporary = std::make_unique<TemporaryFile>(place, kNewFileMode, cleanup_, temporaries_made_, shown);
  return std::make_unique<PosixOutputFile>(std::move(temporary), "", "", shown, names);
}

// kReplace puts a new file in place of the old one at once, by a rename,
// rather than cutting the old one short: a hard link to it elsewhere, or a
// reader that has it open, keeps what it held.
std::unique_ptr<AppendingFile> PosixFileSystem::create_appending(const std::string& name, Existing existing) {
  const std::string shown = shown_path(path_of(name));
  const OutputPlace place = output_place(path_of(name), "cannot create");
  const int folder = place.folder.get();
  struct stat st{};
  if (::fstatat(folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    const int exclusive = existing == Existing::kKeep ? 0 : O_EXCL;
    const int fd = ::openat(folder, place.name.c_str(), kAppendFlags | O_CREAT | exclusive, kNewFileMode);
    return std::make_unique<PosixAppendingFile>(regular_only(fd, shown), shown);
  }
  if (existing == Existing::kRefuse) {
    throw file_error(kPathFileAccessError, "cannot create", shown, "a file of that name exists");
  }
  const std::optional<struct stat> old = replaced_file(folder, place.name, shown);
  if (!old || existing == Existing::kKeep) {
    return std::make_unique<PosixAppendingFile>(regular_only(::openat(folder, place.name.c_str(), kAppendFlags), shown),
                                                shown);
  }
  remove_stale_temporaries(folder, place.name);
  TemporaryFile temporary(place, kReplacingMode, cleanup_, temporaries_made_, shown);
  take_over_identity(temporary.fd(), *old, shown);
  if (const int err = temporary.rename_to(place.name)) {
    errno = err;
    raise_errno(kPathFileAccessError, "cannot create", shown);
  }
  return std::make_unique<PosixAppendingFile>(temporary.release_fd(), shown);
}

}  // namespace pelm
