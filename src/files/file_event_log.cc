/*
 * Stamps each event with the local time and appends it to a file that the first write opens. An
 * Error from the opening or from a write ends in fail(), which shuts the log for good and tells
 * the callback, so the caller of write() does not see it. The stamp is made in two steps, the
 * clock's time broken down first and then spelt out.
 */
#include "files/file_event_log.h"

#include <cstdio>
#include <cstdlib>

#include "common/outside_text.h"
#include "files/posix_file_system.h"

namespace pelm {

void FileEventLog::write(std::string_view line) {
  if (failed_) return;
  if (!file_) {
    try {
      file_ = PosixFileSystem().create_appending(path_, Existing::kKeep);
    } catch (const Error& error) {
      return fail("cannot open", error);
    }
  }
  std::string text = iso8601_local(std::chrono::system_clock::now());
  text += ' ';
  // The fields came escaped already; this keeps the line one line whoever
  // built it.
  text += escape_controls(line);
  try {
    file_->append_line(text);
  } catch (const Error& error) {
    fail("cannot write", error);
  }
}

void FileEventLog::fail(std::string_view what, const Error& error) {
  // Set before the callback runs, so that a write() made from inside it returns at once.
  failed_ = true;
  file_.reset();
  if (on_failure_) {
    const std::string& reason = error.detail().reason.empty() ? std::string(error.what()) : error.detail().reason;
    on_failure_(std::string(what) + " the log " + escape_controls(path_) + ": " + reason +
                ". The program goes on without a log.");
  }
}

std::string iso8601(const std::tm& local, int milliseconds, long utc_offset_seconds) {
  const char sign = utc_offset_seconds < 0 ? '-' : '+';
  // The sign is printed apart, so the digits come from the absolute value: -19800 seconds are 330
  // minutes, shown as -05:30.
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
  // Rounded down, not towards zero, which keeps the milliseconds within 0 to 999 before 1970 too:
  // -1 ms is second -1 and 999 ms.
  const std::time_t seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(since_epoch).count());
  const int millis = static_cast<int>(since_epoch.count() - static_cast<long long>(seconds) * 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return iso8601(local, millis, local.tm_gmtoff);
}

}  // namespace pelm
