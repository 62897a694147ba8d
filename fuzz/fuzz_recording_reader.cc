// The recording reader on any file: it reads exactly the frames the
// recording's rules say, and stops with an error at exactly the line they
// say, or at the end of what was kept.
//
// Rules of the model, on the whole text at once: the file's lines (see
// model_lines), each ended by LF or, the last, by a CR at the very end; an
// empty file, or a first line that is not the header (one more CR at its
// end aside), is an error at line 1; a later line without its line end was
// cut short and ends the reading; a longer line than kLongestLine - 1
// bytes is an error; a line (one more CR at its end aside) is a frame when
// it holds exactly 161 comma-separated fields: a time
// YYYY-MM-DDTHH:MM:SS.mmm+HH:MM of a real date and time of day with an
// offset up to 23:59, then 160 values of one to three digits up to 255.
// The time is compared as milliseconds since 1970 in UTC, worked out here
// from the civil date, and its offset in minutes.
//
// Input: see file_input (a block size byte, then the file).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_file_system.h"
#include "fuzz_input.h"
#include "storage/recording.h"

namespace pelm {
namespace {

constexpr const char* kTarget = "recording reader";

struct ModelFrame {
  long long utc_ms;
  long long offset_minutes;
  std::vector<int> values;
};

struct Expected {
  std::vector<ModelFrame> frames;
  std::optional<int> error_line;
};

bool digit(char c) { return c >= '0' && c <= '9'; }

std::optional<long long> number_at(std::string_view text, std::size_t pos, std::size_t width) {
  long long value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (!digit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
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

std::optional<ModelFrame> model_time(std::string_view t) {
  if (t.size() != 29) return std::nullopt;
  const char shape[] = "dddd-dd-ddTdd:dd:dd.ddd?dd:dd";
  for (std::size_t i = 0; i < 29; ++i) {
    if (shape[i] == 'd' && !digit(t[i])) return std::nullopt;
    if (shape[i] == '?' && t[i] != '+' && t[i] != '-') return std::nullopt;
    if (shape[i] != 'd' && shape[i] != '?' && t[i] != shape[i]) return std::nullopt;
  }
  const long long y = *number_at(t, 0, 4), mo = *number_at(t, 5, 2), d = *number_at(t, 8, 2);
  const long long h = *number_at(t, 11, 2), mi = *number_at(t, 14, 2), s = *number_at(t, 17, 2);
  const long long ms = *number_at(t, 20, 3), oh = *number_at(t, 24, 2), om = *number_at(t, 27, 2);
  if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo) || h > 23 || mi > 59 || s > 59 || oh > 23 || om > 59) {
    return std::nullopt;
  }
  const long long offset = (t[23] == '-' ? -1 : 1) * (oh * 60 + om);
  const long long local_ms = (((days_since_1970(y, mo, d) * 24 + h) * 60 + mi) * 60 + s) * 1000 + ms;
  return ModelFrame{local_ms - offset * 60'000, offset, {}};
}

std::optional<ModelFrame> model_frame(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ',') {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  if (fields.size() != 161) return std::nullopt;
  std::optional<ModelFrame> frame = model_time(fields[0]);
  if (!frame) return std::nullopt;
  for (std::size_t k = 1; k < fields.size(); ++k) {
    const std::string_view field = fields[k];
    if (field.empty() || field.size() > 3) return std::nullopt;
    const std::optional<long long> value = number_at(field, 0, field.size());
    if (!value || *value > 255) return std::nullopt;
    frame->values.push_back(static_cast<int>(*value));
  }
  return frame;
}

Expected model(const std::string& content) {
  Expected expected;
  const std::vector<std::string> lines = fuzz::model_lines(content);
  const bool last_ended = content.ends_with('\n') || content.ends_with('\r');
  std::string first = lines.empty() ? std::string(1, '\n') : lines[0];  // no header in an empty file
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (first != recording_header()) {
    expected.error_line = 1;
    return expected;
  }
  for (std::size_t n = 1; n < lines.size(); ++n) {
    if (n + 1 == lines.size() && !last_ended) break;  // cut short
    const std::optional<ModelFrame> frame =
        lines[n].size() < RecordingReader::kLongestLine ? model_frame(lines[n]) : std::nullopt;
    if (!frame) {
      expected.error_line = static_cast<int>(n) + 1;
      return expected;
    }
    expected.frames.push_back(*frame);
  }
  return expected;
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
  std::optional<int> error_line;
  try {
    RecordingReader reader(files, "r.csv");
    while (const std::optional<RecordedFrame> frame = reader.next()) frames.push_back(*frame);
  } catch (const RecordingError& error) {
    error_line = error.line;
  }
  const Expected expected = model(input.content);

  fuzz::require(error_line == expected.error_line, kTarget, "the line of the error against the rules");
  fuzz::require(frames.size() == expected.frames.size(), kTarget, "the number of frames against the rules");
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const ModelFrame& want = expected.frames[k];
    fuzz::require(frames[k].time.utc.time_since_epoch().count() == want.utc_ms, kTarget, "a frame's time");
    fuzz::require(frames[k].time.offset.count() == want.offset_minutes, kTarget, "a frame's offset");
    for (std::size_t v = 0; v < frames[k].values.size(); ++v) {
      fuzz::require(frames[k].values[v] == want.values[v], kTarget, "a frame's value");
    }
  }
  return 0;
}
