#pragma once

#include <string>

#include "services/file_system.h"

namespace pelm {

class ExitCleanup;

// Files of one folder on a POSIX system (the current folder unless told);
// a name may also be a path, relative to that folder or absolute. A file
// being written goes to a temporary file beside it and replaces the
// old one only on commit, by a rename: an interrupted or failed save never
// leaves a half-written file under the real name. The temporary's name
// carries the process id, so that the next save can tell the temporaries of
// a run that was killed (its process gone) and remove them. Where `cleanup`
// is given, each temporary is registered there while it exists.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string folder = ".", ExitCleanup* cleanup = nullptr)
      : folder_(std::move(folder)), cleanup_(cleanup) {}

  std::unique_ptr<InputFile> open_for_reading(const std::string& name) override;
  std::unique_ptr<OutputFile> create_replacing(const std::string& name) override;
  std::unique_ptr<AppendingFile> create_appending(const std::string& name, Existing existing) override;

 private:
  std::string path_of(const std::string& name) const { return name.starts_with('/') ? name : folder_ + "/" + name; }
  void remove_stale_temporaries(const std::string& folder, const std::string& base) const;

  std::string folder_;
  ExitCleanup* cleanup_;
  unsigned temporaries_made_ = 0;  // keeps temporary names of one run apart
};

}  // namespace pelm
