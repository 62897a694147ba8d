// The recording reader on any file: it gives exactly the frames the rules
// of a recording say, and stops at the line they say with their words.
//
// Rules of the model, on the whole text at once: the file's lines (see
// model_lines), the last one cut short when no line end follows it (a CR
// at the very end ends it, as a CR LF would). The first line is the
// header, or the header of a calibrated recording (one CR of its own
// aside); an empty file or any other first line is no recording at line 1.
// After it every line but one cut short at the end is a frame (one more CR
// at its end aside): a time YYYY-MM-DDTHH:MM:SS.mmm+HH:MM of a real date
// and time of day with an offset up to 23:59, and 160 values, each one to
// three digits 0..255, between commas, and in a calibrated recording a
// calibration id (up to 16 of 0-9 a-f) after them; a line of 2048 bytes or
// more is longer than any frame's. The first line that breaks a rule ends
// the reading with its number and what is wrong, what the line holds
// quoted with its controls spelt out.
//
// A frame's time is checked as milliseconds since 1970 in UTC, worked out
// here from the civil date day by day, and its offset in minutes.
//
// Input: see file_input (a block size byte, then the file). Most inputs the
// fuzzer makes are no recording at line 1; the seeds hold a header and
// frames for it to change.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/outside_text.h"
#include "fakes/fake_file_system.h"
#include "fuzz_input.h"
#include "storage/recording.h"

namespace pelm {
namespace {

constexpr const char* kTarget = "recording";
constexpr std::size_t kLongestLine = 2048;

struct ModelFrame {
  long long utc_ms = 0;
  long long offset_minutes = 0;
  std::array<int, Frame::kDataCells> values{};
  std::string calibration;
};

struct Expected {
  std::vector<ModelFrame> frames;
  int bad_line = 0;  // 0: a recording to its end
  std::string words;
};

bool digit(char c) { return c >= '0' && c <= '9'; }

long long number_at(std::string_view text, std::size_t pos, std::size_t width) {
  long long value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

bool leap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

long long days_in_month(long long y, long long m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the date, counted day by day in years and months.
long long days_since_1970(long long y, long long m, long long d) {
  long long days = 0;
  for (long long year = 1970; year < y; ++year) days += leap(year) ? 366 : 365;
  for (long long year = y; year < 1970; ++year) days -= leap(year) ? 366 : 365;
  for (long long month = 1; month < m; ++month) days += days_in_month(y, month);
  return days + d - 1;
}

// The time a field holds: its moment in UTC and its offset.
std::optional<ModelFrame> model_time(std::string_view t) {
  const char shape[] = "dddd-dd-ddTdd:dd:dd.ddd?dd:dd";
  if (t.size() != sizeof shape - 1) return std::nullopt;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (shape[i] == 'd' && !digit(t[i])) return std::nullopt;
    if (shape[i] == '?' && t[i] != '+' && t[i] != '-') return std::nullopt;
    if (shape[i] != 'd' && shape[i] != '?' && t[i] != shape[i]) return std::nullopt;
  }
  const long long y = number_at(t, 0, 4), mo = number_at(t, 5, 2), d = number_at(t, 8, 2);
  const long long h = number_at(t, 11, 2), mi = number_at(t, 14, 2), s = number_at(t, 17, 2);
  const long long ms = number_at(t, 20, 3), oh = number_at(t, 24, 2), om = number_at(t, 27, 2);
  if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo) || h > 23 || mi > 59 || s > 59 || oh > 23 || om > 59) {
    return std::nullopt;
  }
  ModelFrame frame;
  frame.offset_minutes = (t[23] == '-' ? -1 : 1) * (oh * 60 + om);
  const long long local_ms = (((days_since_1970(y, mo, d) * 24 + h) * 60 + mi) * 60 + s) * 1000 + ms;
  frame.utc_ms = local_ms - frame.offset_minutes * 60'000;
  return frame;
}

// A line as the rules read it: the frame, or the words of what is wrong.
std::variant<ModelFrame, std::string> model_line(std::string line, bool calibrated) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields{""};
  for (const char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (fields.size() != 1 + Frame::kDataCells + (calibrated ? 1 : 0)) {
    return std::string(calibrated ? "a frame has a time, 160 values and a calibration" : "a frame has a time and 160 values") +
           ", this line has " + std::to_string(fields.size()) + " fields";
  }
  std::optional<ModelFrame> frame = model_time(fields[0]);
  if (!frame) return "'" + escape_controls(fields[0]) + "' is no time of the form 2026-12-22T14:03:07.123+01:00";
  for (std::size_t k = 0; k < frame->values.size(); ++k) {
    const std::string& field = fields[k + 1];
    int value = 0;
    bool fine = !field.empty() && field.size() <= 3;
    for (const char c : field) {
      fine = fine && digit(c);
      if (fine) value = value * 10 + (c - '0');
    }
    if (!fine || value > 255) {
      return "the value of r" + std::to_string(k / Frame::kDataCols + 1) + "c" +
             std::to_string(k % Frame::kDataCols + 1) + ", '" + escape_controls(field) + "', is no whole number 0..255";
    }
    frame->values[k] = value;
  }
  if (calibrated) {
    const std::string& id = fields.back();
    bool hex = id.size() <= 16;
    for (const char c : id) hex = hex && (digit(c) || (c >= 'a' && c <= 'f'));
    if (!hex) return "'" + escape_controls(id) + "' is no calibration id";
    frame->calibration = id;
  }
  return *frame;
}

Expected model(const std::string& content) {
  Expected expected;
  const std::vector<std::string> lines = fuzz::model_lines(content);
  const bool last_ended = !content.empty() && (content.back() == '\n' || content.back() == '\r');
  const auto header_is = [&](const std::string& header) {
    return !lines.empty() && (lines[0] == header || lines[0] == header + "\r");
  };
  const bool calibrated = header_is(recording_header(true));
  if (!calibrated && !header_is(recording_header())) {
    expected.bad_line = 1;
    expected.words = "line 1: not a recording: the first line is no header time,r1c1,...";
    return expected;
  }
  for (std::size_t n = 1; n < lines.size(); ++n) {
    if (n + 1 == lines.size() && !last_ended) break;
    const int number = static_cast<int>(n) + 1;
    const auto fail = [&](const std::string& words) {
      expected.bad_line = number;
      expected.words = "line " + std::to_string(number) + ": " + words;
    };
    if (lines[n].size() >= kLongestLine) {
      fail("the line is longer than any frame's");
      return expected;
    }
    auto read = model_line(lines[n], calibrated);
    if (auto* words = std::get_if<std::string>(&read)) {
      fail(*words);
      return expected;
    }
    expected.frames.push_back(std::get<ModelFrame>(read));
  }
  return expected;
}

void require_frame(const RecordedFrame& read, const ModelFrame& want) {
  fuzz::require(read.time.utc.time_since_epoch().count() == want.utc_ms, kTarget, "a frame's time");
  fuzz::require(read.time.offset.count() == want.offset_minutes, kTarget, "a frame's offset");
  for (std::size_t k = 0; k < read.values.size(); ++k) {
    fuzz::require(read.values[k] == want.values[k], kTarget, "a frame's value");
  }
  fuzz::require(read.calibration == want.calibration, kTarget, "a frame's calibration");
}

}  // namespace
}  // namespace pelm

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelm;
  const fuzz::FileInput input = fuzz::file_input(data, size);
  FakeFileSystem files;
  files.block_size = input.block_size;
  files.files["r.csv"] = input.content;

  std::vector<RecordedFrame> frames;
  int bad_line = 0;
  std::string words;
  try {
    RecordingReader reader(files, "r.csv");
    while (const std::optional<RecordedFrame> frame = reader.next()) frames.push_back(*frame);
  } catch (const RecordingError& error) {
    bad_line = error.line;
    words = error.what();
  }
  const Expected expected = model(input.content);

  fuzz::require(bad_line == expected.bad_line, kTarget, "the line the reading stops at");
  // what() ends at a NUL the file's bytes put in the words.
  fuzz::require(words == expected.words.c_str(), kTarget, "the words of what is wrong");
  fuzz::require(frames.size() == expected.frames.size(), kTarget, "the number of frames read");
  for (std::size_t k = 0; k < frames.size(); ++k) require_frame(frames[k], expected.frames[k]);
  return 0;
}
