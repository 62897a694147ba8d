#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pelm {

// A text file open for reading, line by line, in pieces of a size the
// reader chooses: no line, however long, is ever held whole. A line ends at
// CR LF or a lone LF, or at the end of the file; the line end is never part
// of what is returned. Failures raise pelm::Error.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // True when nothing of the file is left to read.
  virtual bool at_end() = 0;
  // Puts into `piece` (emptied first) at most `max_bytes` more bytes of the
  // line being read, starting a new line when the last one has ended, and
  // returns true when the line has ended with them. Raises error 62 when a
  // new line would start and no line is left.
  virtual bool read_piece(std::string& piece, std::size_t max_bytes) = 0;
  // Passes over what is left of the line being read (a whole line when
  // none has begun), line end included, without keeping any of it. Raises
  // error 62 as read_piece does.
  virtual void skip_line() = 0;

  // Whether the line that ended last ended with a line end rather than
  // with the end of the file: only a file's last line can lack one, which
  // tells a line cut short from a whole one.
  virtual bool line_end_seen() const = 0;

  // The first `max_bytes` bytes of the next line; the rest is skipped.
  std::string read_line(std::size_t max_bytes) {
    std::string line;
    if (!read_piece(line, max_bytes)) skip_line();
    return line;
  }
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

// Files in the current folder. Only regular files are read, replaced or
// appended to: anything else (a folder, a FIFO, a device) is error 75 at
// once, never waited on. Failures raise pelm::Error: 53 file not found,
// 61 disk full, 70 permission denied, 75 path/file access error.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<InputFile> open_for_reading(const std::string& name) = 0;
  // The new file keeps the permission bits (and where it may, the owner and
  // group) of the file it will replace; a write-protected file is refused
  // (error 70), whoever runs the program.
  virtual std::unique_ptr<OutputFile> create_replacing(const std::string& name) = 0;
  // kRefuse raises error 75 when the file exists.
  virtual std::unique_ptr<AppendingFile> create_appending(const std::string& name, Existing existing) = 0;
};

}  // namespace pelm
