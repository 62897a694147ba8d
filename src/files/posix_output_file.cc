#include "files/posix_output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/error.h"
#include "files/file_errors.h"

namespace pelm {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// Makes a rename or a link last across a power cut; a folder that cannot
// be synced costs durability, not correctness, so failures are let go.
void sync_folder(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

PosixOutputFile::PosixOutputFile(std::unique_ptr<TemporaryFile> temporary, std::string target, std::string given,
                                 std::string shown, std::optional<NewFileNames> names)
    : temporary_(std::move(temporary)),
      target_(std::move(target)),
      given_(std::move(given)),
      shown_(std::move(shown)),
      names_(std::move(names)) {}

void PosixOutputFile::write(std::string_view bytes) {
  require_usable();
  pending_.append(bytes);
  if (pending_.size() >= kBufferSize) flush();
}

std::string PosixOutputFile::commit() {
  require_usable();
  flush();
  if (const int err = temporary_->sync()) fail(err, kDeviceIoError);
  std::string taken = given_;
  if (names_) {
    taken = take_a_new_name();
    temporary_->remove();
  } else if (const int err = temporary_->rename_to(target_)) {
    fail(err, kPathFileAccessError);
  }
  sync_folder(temporary_->folder());
  temporary_.reset();
  return taken;
}

// link() fails rather than replace a file, so a name taken meanwhile by
// someone else is never overwritten, and a reader never sees half a file.
std::string PosixOutputFile::take_a_new_name() {
  for (int number = 1; number <= names_->tries; ++number) {
    std::string name = names_->name_for(number);
    const int err = temporary_->link_as(base_name(name));
    if (err == 0) return name;
    if (err != EEXIST) fail(err, kPathFileAccessError);
  }
  fail(kPathFileAccessError, "every name like it is taken");
}

void PosixOutputFile::flush() {
  const int err = temporary_->write_all(pending_);
  pending_.clear();
  if (err != 0) fail(err, kDeviceIoError);
}

void PosixOutputFile::fail(int err, int fallback) { fail(error_code_from_errno(err, fallback), std::strerror(err)); }

void PosixOutputFile::fail(int code, std::string reason) {
  failure_ = code;
  reason_ = std::move(reason);
  temporary_.reset();  // removes it
  throw failure();
}

Error PosixOutputFile::failure() const { return file_error(failure_, "cannot save", shown_, reason_); }

void PosixOutputFile::require_usable() const {
  if (failure_ != 0) throw failure();
  if (!temporary_) throw Error(kBadFileNumber);  // already committed
}

}  // namespace pelm
