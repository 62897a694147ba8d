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
  // Whether the line read last had its line end: only a file's last line
  // can lack one, which tells a line cut short from a whole one.
  virtual bool line_ended() const = 0;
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

// A text file written as it goes, a line at a time, for a recording that
// may be cut short at any moment: each line, with its LF, reaches the file
// in one write, and a line that does not fit is taken back, so the file
// only ever holds whole lines.
class AppendingFile {
 public:
  virtual ~AppendingFile() = default;
  virtual void append_line(std::string_view text) = 0;
};

// What creating an appending file does when one of that name exists.
enum class Existing { kReplace, kRefuse };

// Files in the current folder. Failures raise pelm::Error: 53 file not
// found, 61 disk full, 70 permission denied, 75 path/file access error.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<InputFile> open_for_reading(const std::string& name) = 0;
  virtual std::unique_ptr<OutputFile> create_replacing(const std::string& name) = 0;
  // kRefuse raises error 75 when the file exists.
  virtual std::unique_ptr<AppendingFile> create_appending(const std::string& name, Existing existing) = 0;
};

}  // namespace pelm
