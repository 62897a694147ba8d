#pragma once

#include <map>
#include <optional>
#include <string>

#include "services/file_system.h"

namespace pelm {

// Files in memory, for tests. Their content is the raw bytes, line ends
// included; failures can be set up for chosen operations.
class FakeFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;

  // Error codes to raise: on open/create of any file, or on the n-th
  // write (a line or bytes) or append_line (counted from 1 across the whole
  // run), or on commit. An appending file's lines show in `files` as they
  // are written. A file written through its temporary_path() is what
  // `files` holds under that name by commit().
  std::optional<int> fail_open;
  std::optional<int> fail_create;
  std::optional<int> fail_commit;
  int fail_write_at = 0;
  int fail_write_code = 61;
  // The size of the blocks files are read in: small ones put the line rules
  // to work at every boundary.
  std::size_t block_size = 64 * 1024;

  int writes() const { return writes_; }
  int temporaries_left() const { return temporaries_; }

  std::unique_ptr<InputFile> open_for_reading(const std::string& name) override;
  std::unique_ptr<OutputFile> create_replacing(const std::string& name) override;
  std::unique_ptr<OutputFile> create_new(const NewFileNames& names) override;
  std::unique_ptr<AppendingFile> create_appending(const std::string& name, Existing existing) override;

 private:
  friend class FakeOutputFile;
  friend class FakeAppendingFile;
  int writes_ = 0;
  int temporaries_ = 0;
};

}  // namespace pelm
