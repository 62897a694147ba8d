#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "services/event_log.h"
#include "services/file_system.h"

namespace pelm {

// The log in a file, appended to: the file is opened at the first line, so
// a log that cannot be opened is told on the message line when the program
// is up, and every line goes out with a single write, so that lines of two
// runs sharing a file never mix. The file is opened as every appended file
// is (PosixFileSystem, Existing::kKeep): a regular file only, never through
// a link another user planted in a shared folder.
class FileEventLog final : public EventLog {
 public:
  // `on_failure` is called once, with plain words, when the log fails.
  FileEventLog(std::string path, std::function<void(std::string_view)> on_failure)
      : path_(std::move(path)), on_failure_(std::move(on_failure)) {}
  FileEventLog(const FileEventLog&) = delete;
  FileEventLog& operator=(const FileEventLog&) = delete;

  void write(std::string_view line) override;

 private:
  void fail(std::string_view what, const Error& error);

  std::string path_;
  std::function<void(std::string_view)> on_failure_;
  std::unique_ptr<AppendingFile> file_;
  bool failed_ = false;
};

// "2025-03-01T14:22:05.123+01:00": local time with milliseconds and the
// offset from UTC, as the log stamps its lines.
std::string iso8601_local(std::chrono::system_clock::time_point when);
// The same from broken-down local time, for a given offset in seconds.
std::string iso8601(const std::tm& local, int milliseconds, long utc_offset_seconds);

}  // namespace pelm
