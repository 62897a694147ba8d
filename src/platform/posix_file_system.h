#pragma once

#include <string>

#include "platform/file_system.h"

namespace pelm {

// Files of one folder on a POSIX system (the current folder unless told).
// A file being written goes to a temporary file beside it and replaces the
// old one only on commit, by a rename: an interrupted or failed save never
// leaves a half-written file under the real name.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string folder = ".") : folder_(std::move(folder)) {}

  std::unique_ptr<InputFile> open_for_reading(const std::string& name) override;
  std::unique_ptr<OutputFile> create_replacing(const std::string& name) override;
  std::unique_ptr<AppendingFile> create_appending(const std::string& name, Existing existing) override;

 private:
  // A name from the command line may be a path of its own.
  std::string path_of(const std::string& name) const { return name.starts_with('/') ? name : folder_ + "/" + name; }

  std::string folder_;
  unsigned temporaries_made_ = 0;  // keeps temporary names of one run apart
};

}  // namespace pelm
