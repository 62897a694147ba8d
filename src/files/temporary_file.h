#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "files/output_place.h"
#include "files/unique_fd.h"

namespace pelm {

class ExitCleanup;

// A file being written beside the one it will become, under the name
// ".NAME.PID.N" in the same folder, so that a rename or a link puts it in
// place within one file system. While the temporary exists the process
// holds an exclusive lock on it (flock), which the kernel drops when the
// process ends, however it ends: a temporary nobody holds a lock on is one
// whose maker is gone, even where that maker is a zombie no one reaps or
// the process id now belongs to someone else, and the next save removes it
// (remove_stale_temporaries).
//
// It is registered with `cleanup` (when given) before it exists and until
// it is gone or renamed, so that an end signal that finds the main thread
// stuck still removes it. A temporary that is dropped is removed.
class TemporaryFile {
 public:
  // Creates the temporary of `place.name` in `place.folder`, open for
  // writing, with `mode` (the umask applies). `counter` keeps the names of
  // one process apart. Raises pelm::Error with "cannot save" and `shown`.
  TemporaryFile(const OutputPlace& place, mode_t mode, ExitCleanup* cleanup, unsigned& counter,
                const std::string& shown);
  ~TemporaryFile() { remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_.get(); }
  // The place's folder (a descriptor of its own).
  int folder() const { return folder_.get(); }
  // The temporary's path, empty once it is gone or has taken its name.
  const std::string& path() const { return path_; }

  // All of `bytes`, or errno of the write that failed (0 on success).
  int write_all(std::string_view bytes);
  // The data and the file's size safely on disk: 0 or errno.
  int sync();
  // Puts the temporary in place of `name` in the folder (replacing it) or,
  // with link_as, under `name` only where no file has it; 0 or errno, which
  // is EEXIST for a name taken. The lock is held to the end of the step.
  int rename_to(const std::string& name);
  int link_as(const std::string& name);
  // Removes the temporary (if it is still there) and closes it.
  void remove();
  // Closes it where it lies, once it has a name of its own.
  void close();
  // The descriptor, for a file that goes on being written under its name.
  UniqueFd release_fd() { return std::move(fd_); }

 private:
  void forget();

  UniqueFd folder_;
  UniqueFd fd_;
  std::string name_;  // in the folder; empty once gone or renamed
  std::string path_;
  ExitCleanup* cleanup_;
};

// Removes the temporaries of `name` in `folder` that no process holds a
// lock on. Only regular files are touched, and a name this program does
// not make is left alone; anything that fails is let go, since the save
// itself must not depend on it.
void remove_stale_temporaries(int folder, const std::string& name);

}  // namespace pelm
