#include "files/file_event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/outside_text.h"

namespace pelm {

FileEventLog::~FileEventLog() {
  if (fd_ >= 0) ::close(fd_);
}

void FileEventLog::write(std::string_view line) {
  if (failed_) return;
  if (fd_ < 0) {
    // Non-blocking, so that a FIFO nobody reads fails the log instead of
    // stopping the program.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd_ < 0) return fail("cannot open", errno);
  }
  std::string text = iso8601_local(std::chrono::system_clock::now());
  text += ' ';
  // The fields came escaped already; this keeps the line one line whoever
  // built it.
  text += escape_controls(line);
  text += '\n';
  ssize_t n;
  do {
    n = ::write(fd_, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail("cannot write", errno);
  if (static_cast<std::size_t>(n) != text.size()) fail("cannot write", ENOSPC);
}

void FileEventLog::fail(std::string_view what, int err) {
  failed_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (on_failure_) {
    on_failure_(std::string(what) + " the log " + escape_controls(path_) + ": " + std::strerror(err) +
                ". The program goes on without a log.");
  }
}

std::string iso8601(const std::tm& local, int milliseconds, long utc_offset_seconds) {
  const char sign = utc_offset_seconds < 0 ? '-' : '+';
  const long offset_minutes = std::labs(utc_offset_seconds) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds, sign,
                offset_minutes / 60, offset_minutes % 60);
  return text;
}

std::string iso8601_local(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<milliseconds>(when.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(since_epoch).count());
  const int millis = static_cast<int>(since_epoch.count() - static_cast<long long>(seconds) * 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return iso8601(local, millis, local.tm_gmtoff);
}

}  // namespace pelm
