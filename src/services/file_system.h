#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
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

// A file being written whole. Nothing takes the file's name until
// commit(): an output that is dropped without it, or that fails, leaves
// the old file as it was and nothing else behind.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Appends the bytes as they are.
  virtual void write(std::string_view bytes) = 0;
  // Appends the text and CR LF, the line end of the program's text files.
  void write_line(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    write(line);
  }
  // Appends text of several lines, each ended by CR LF; the last one too,
  // whether or not the text ends with LF.
  void write_lines(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      write_line(text.substr(start, end - start));
      start = end + 1;
    }
  }
  // Puts what was written in place, safely on disk, and returns the name
  // the file took.
  virtual std::string commit() = 0;
  // Where the file is being written, for a library that opens a file by
  // name and writes it itself: the path of a file that exists, empty, with
  // the mode the new file will have. It is written there instead of
  // through write(), closed, and then commit() puts it in place.
  virtual std::string temporary_path() const = 0;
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

// What creating an appending file does when one of that name exists:
// replace it with a new, empty one, refuse (error 75), or append to it.
enum class Existing { kReplace, kRefuse, kKeep };

// Names for a file that must never replace one: number 1, 2, ... up to
// `tries`, all in the folder of `family`, which also names the temporary
// the file is written as (so that those of one family left by a run that
// was killed are found and removed).
struct NewFileNames {
  std::string family;
  std::function<std::string(int number)> name_for;
  int tries = 1;
};

// Files in the current folder, or at the paths given. Every file the
// program writes is written here, so that each write keeps the same rules:
//
// - Only regular files are read, replaced or appended to: anything else (a
//   folder, a FIFO, a device) is error 75 at once, never opened or waited on.
// - A file that is replaced keeps its permission bits and, where it may,
//   its owner and group; a file that no one may write is refused (error
//   70), whoever runs the program, root too.
// - A symbolic link that another user made in a world-writable sticky
//   folder (/tmp) is never followed by a write (error 70); other links are
//   followed, and the file they name is the one written.
// - A whole file is written to a temporary beside it and put in place by a
//   rename: an interrupted or failed write never leaves a part under the
//   real name, and no end (an error, a signal, a kill) leaves the temporary
//   for longer than the next write of that file.
//
// Failures raise pelm::Error: 53 file not found, 61 disk full, 70
// permission denied, 75 path/file access error.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<InputFile> open_for_reading(const std::string& name) = 0;
  // A file written whole that will replace the one of that name, if any.
  virtual std::unique_ptr<OutputFile> create_replacing(const std::string& name) = 0;
  // A file written whole that takes, at commit(), the first of the names
  // no file has yet (error 75 when every one is taken); a new file gets
  // what the umask leaves of read and write for all.
  virtual std::unique_ptr<OutputFile> create_new(const NewFileNames& names) = 0;
  // A file appended to a line at a time; kReplace puts an empty file in
  // place of the old one at once, keeping its mode as a replaced file does.
  virtual std::unique_ptr<AppendingFile> create_appending(const std::string& name, Existing existing) = 0;
};

}  // namespace pelm
