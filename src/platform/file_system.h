#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pelm {

// A text file open for reading, line by line. Failures raise pelm::Error.
class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual bool at_end() = 0;
  // The next line without its line end (CR LF, or a lone LF). Raises error 62
  // when no line is left.
  virtual std::string read_line() = 0;
};

// A text file being written. Nothing replaces the file of that name until
// commit(): an output that is dropped without it leaves the old file as it was.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Appends the text and CR LF.
  virtual void write_line(std::string_view text) = 0;
  // Puts what was written in place of the file, safely on disk.
  virtual void commit() = 0;
};

// Files in the current folder. Failures raise pelm::Error: 53 file not
// found, 61 disk full, 70 permission denied, 75 path/file access error.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<InputFile> open_for_reading(const std::string& name) = 0;
  virtual std::unique_ptr<OutputFile> create_replacing(const std::string& name) = 0;
};

}  // namespace pelm
