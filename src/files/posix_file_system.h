#pragma once

#include <string>

#include "services/file_system.h"

namespace pelm {

class ExitCleanup;

// Files of one folder on a POSIX system (the current folder unless told);
// a name may also be a path, relative to that folder or absolute. See
// FileSystem for the rules every write keeps; the temporaries are
// TemporaryFile's. Where `cleanup` is given, each temporary is registered
// there while it exists, for an end that cannot wait for the main thread.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string folder = ".", ExitCleanup* cleanup = nullptr)
      : folder_(std::move(folder)), cleanup_(cleanup) {}

  std::unique_ptr<InputFile> open_for_reading(const std::string& name) override;
  std::unique_ptr<OutputFile> create_replacing(const std::string& name) override;
  std::unique_ptr<OutputFile> create_new(const NewFileNames& names) override;
  std::unique_ptr<AppendingFile> create_appending(const std::string& name, Existing existing) override;

 private:
  std::string path_of(const std::string& name) const { return name.starts_with('/') ? name : folder_ + "/" + name; }

  std::string folder_;
  ExitCleanup* cleanup_;
  unsigned temporaries_made_ = 0;  // keeps temporary names of one run apart
};

}  // namespace pelm
