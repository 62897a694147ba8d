/*
 * Writes and reads recordings: a header line, then one line per frame with its local time, 160 raw
 * values and, when the header has that column, a calibration id. The header settles the number of
 * fields, so both readers check it first and hand the result to parse_recording_line for each
 * line. That function tries a quick pass and falls back to a full reading that can name the
 * problem; the callers add the line number. A last line without its line end counts as cut short
 * and is dropped, not reported.
 */
#include "storage/recording.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "common/outside_text.h"
#include "storage/recording_values.h"

namespace pelm {
namespace {

using namespace std::chrono;

// The time and 160 values make 161 fields; a calibration id makes 162.
constexpr std::size_t kFields = 1 + Frame::kDataCells;
constexpr std::string_view kCalibrationColumn = ",calibration";

// An id as the calibration makes it: hex digits, within the longest.
bool is_calibration_id(std::string_view field) {
  if (field.size() > kLongestCalibrationId) return false;
  for (const char c : field) {
    // Upper-case hex digits are refused: the id must be written with a to f.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string_view without_cr(std::string_view line) {
  // Callers split at LF, so a CR may still stand at the end; one is taken off, and a second would
  // spoil the last field.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A raw value: one to three digits, 0..255.
std::optional<std::uint8_t> raw_value(std::string_view field) {
  unsigned value = 0;
  const auto [end, err] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars takes no blank and, for an unsigned value, no sign, so " 5", "+5" and "-1" fail.
  // The end test refuses "12x", the size test "0012"; "007" passes as 7.
  if (field.empty() || field.size() > 3 || err != std::errc() || end != field.data() + field.size() || value > 255) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

// k counts from 0 and the name from 1: k = 16 is r2c7.
std::string cell_name(std::size_t k) {
  return "r" + std::to_string(k / Frame::kDataCols + 1) + "c" + std::to_string(k % Frame::kDataCols + 1);
}

// A line that is a frame, read in one pass without splitting it first;
// nothing for any line that is not, whose fault the full reading tells.
std::optional<RecordedFrame> quick_frame(std::string_view line, bool calibrated) {
  constexpr std::size_t kStampLength = 29;  // 2026-12-22T14:03:07.123+01:00
  // The size is tested first, so that the index after the stamp is within the line.
  if (line.size() <= kStampLength || line[kStampLength] != ',') return std::nullopt;
  const std::optional<LocalTime> time = parse_timestamp(line.substr(0, kStampLength));
  if (!time) return std::nullopt;
  RecordedFrame frame;
  frame.time = *time;
  std::string_view values = line.substr(kStampLength + 1);
  if (calibrated) {
    // The id after the last comma, the values before it.
    const std::size_t comma = values.rfind(',');
    // Any doubt gives nothing rather than an error; parse_recording_line then reads the line again
    // to find the words for it.
    if (comma == std::string_view::npos || !is_calibration_id(values.substr(comma + 1))) return std::nullopt;
    frame.calibration = std::string(values.substr(comma + 1));
    values = values.substr(0, comma);
  }
  if (!read_frame_values(values, frame.values)) return std::nullopt;
  return frame;
}

// The fields of a line, the first kFields of them kept, all counted: a
// frame is read without taking memory of its own.
struct Fields {
  std::array<std::string_view, kFields + 1> kept;  // a calibration id may follow the values
  std::size_t count = 0;
};

// Cuts the line at its commas. The kept fields are views into the line, which must outlive them. A
// line of 200 fields keeps the first 162 and still counts 200 for the message; an empty line
// counts as one empty field.
Fields fields_of(std::string_view line) {
  Fields fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    if (fields.count < fields.kept.size()) fields.kept[fields.count] = line.substr(0, comma);
    ++fields.count;
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

}  // namespace

std::string recording_header(bool calibrated) {
  std::string header = "time";
  for (std::size_t k = 0; k < Frame::kDataCells; ++k) header += "," + cell_name(k);
  return calibrated ? header + std::string(kCalibrationColumn) : header;
}

bool is_calibrated_header(std::string_view line) { return without_cr(line) == recording_header(true); }

bool is_recording_header(std::string_view line) {
  // The whole header must match, all 160 cell names included, so a file with other columns is
  // refused at its first line.
  return without_cr(line) == recording_header() || is_calibrated_header(line);
}

std::string timestamp_text(const LocalTime& time) {
  // The date and clock are those of the place: 13:03:07.123 UTC with an offset of 60 minutes is
  // written as 14:03:07.123+01:00.
  const auto local = time.utc + time.offset;
  // floor goes to the day before even for times before 1970, where a cast would round towards zero
  // and leave a negative clock.
  const auto day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss clock{local - day};
  const long offset = time.offset.count();
  // The sign is printed on its own, so the hours and minutes must come from the absolute value:
  // -90 gives "-01:30", while dividing -90 itself would put a minus before both parts.
  const long offset_abs = offset < 0 ? -offset : offset;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ld%c%02ld:%02ld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                static_cast<long>(clock.seconds().count()), static_cast<long>(clock.subseconds().count()),
                offset < 0 ? '-' : '+', offset_abs / 60, offset_abs % 60);
  return text;
}

// YYYY-MM-DDTHH:MM:SS.mmm+HH:MM, every field at its place and width.
std::optional<LocalTime> parse_timestamp(std::string_view text) {
  constexpr std::string_view kForm = "0000-00-00T00:00:00.000+00:00";  // '0' where a digit goes
  constexpr std::size_t kSign = 23;
  if (text.size() != kForm.size()) return std::nullopt;
  // Every place is checked before any number is taken, so number() below can subtract '0' without
  // a test of its own.
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const bool fits = kForm[i] == '0' ? text[i] >= '0' && text[i] <= '9'
                      : i == kSign    ? text[i] == '+' || text[i] == '-'
                                      : text[i] == kForm[i];
    if (!fits) return std::nullopt;
  }
  const auto number = [&](std::size_t pos, std::size_t width) {
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2);
  const int s = number(17, 2), ms = number(20, 3), oh = number(24, 2), om = number(27, 2);
  const year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  // ok() refuses days such as 30 February, and must come before sys_days, which needs a valid
  // date. A second of 60 is refused too.
  if (!date.ok() || h > 23 || mi > 59 || s > 59 || oh > 23 || om > 59) return std::nullopt;
  // The sign covers hours and minutes together: -01:30 is -90 minutes, not -30.
  const minutes offset = (text[kSign] == '-' ? -1 : 1) * (hours(oh) + minutes(om));
  const auto local = sys_days(date) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
  // Takes the offset off again, the reverse of timestamp_text, so a parsed stamp is written back
  // with the same text.
  return LocalTime{local - offset, offset};
}

std::string recording_line(const RecordedFrame& frame) {
  std::string line = timestamp_text(frame.time);
  // A comma and at most three digits for each value: 640 bytes hold all 160.
  line.reserve(line.size() + 4 * frame.values.size());
  for (const std::uint8_t value : frame.values) {
    line += ',';
    // The byte is promoted to int here, so its digits are written and not a character.
    line += std::to_string(value);
  }
  // Without an id no comma is written either, which keeps the line at the 161 fields of the plain
  // header.
  if (!frame.calibration.empty()) line += "," + frame.calibration;
  return line;
}

std::variant<RecordedFrame, std::string> parse_recording_line(std::string_view line, bool calibrated) {
  // Long recordings are read line after line: the common case goes first.
  if (std::optional<RecordedFrame> frame = quick_frame(without_cr(line), calibrated)) return *frame;
  const Fields found = fields_of(without_cr(line));
  const std::size_t expected = calibrated ? kFields + 1 : kFields;
  // The count goes first: once it is right, every field read below has been filled.
  if (found.count != expected) {
    return std::string(calibrated ? "a frame has a time, 160 values and a calibration" : "a frame has a time and 160 values") +
           ", this line has " + std::to_string(found.count) + " fields";
  }
  const std::array<std::string_view, kFields + 1>& fields = found.kept;
  RecordedFrame frame;
  const std::optional<LocalTime> time = parse_timestamp(fields[0]);
  if (!time) return "'" + escape_controls(fields[0]) + "' is no time of the form 2026-12-22T14:03:07.123+01:00";
  frame.time = *time;
  for (std::size_t k = 0; k < Frame::kDataCells; ++k) {
    const std::optional<std::uint8_t> value = raw_value(fields[k + 1]);
    if (!value) {
      return "the value of " + cell_name(k) + ", '" + escape_controls(fields[k + 1]) + "', is no whole number 0..255";
    }
    frame.values[k] = *value;
  }
  if (calibrated) {
    const std::string_view id = fields[kFields];
    if (!is_calibration_id(id)) return "'" + escape_controls(id) + "' is no calibration id";
    frame.calibration = std::string(id);
  }
  return frame;
}

std::vector<RecordedFrame> parse_recording(std::string_view text) {
  std::vector<RecordedFrame> frames;
  int number = 0;
  bool calibrated = false;
  while (!text.empty()) {
    ++number;
    const std::size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    // A last line without LF may have lost digits, "12" left of "125", and still look whole, so it
    // is dropped even if it would parse. The header is exempt and is checked either way.
    if (lf == std::string_view::npos && number > 1) break;  // cut short
    if (number == 1) {
      if (!is_recording_header(line)) throw RecordingError(1, "not a recording: the first line is no header time,r1c1,...");
      calibrated = is_calibrated_header(line);
      continue;
    }
    auto parsed = parse_recording_line(line, calibrated);
    if (auto* problem = std::get_if<std::string>(&parsed)) throw RecordingError(number, *problem);
    frames.push_back(std::get<RecordedFrame>(parsed));
  }
  // No line was seen at all; a header alone is a valid recording without frames.
  if (number == 0) throw RecordingError(1, "not a recording: the file is empty");
  return frames;
}

std::string recording_file_name(const LocalTime& time) {
  // The stamp's own digits, so the name and the first line agree.
  const std::string stamp = timestamp_text(time);
  std::string name = "pelm-";
  // The first 19 characters are the date and time to the second, with the T at index 10 turned
  // into a dash: 2026-12-22T14:03:07 gives pelm-20261222-140307. Milliseconds and offset are left
  // out, so two starts within one second get the same name.
  for (std::size_t i = 0; i < 19; ++i) {
    if (stamp[i] >= '0' && stamp[i] <= '9') name += stamp[i];
    if (i == 10) name += '-';
  }
  return name + std::string(kRecordingExtension);
}

// file_ is taken from owned_, so the class must declare owned_ before it: members are initialised
// in the order of their declaration.
RecordingWriter::RecordingWriter(FileSystem& files, const std::string& name, Existing existing, std::string calibration)
    : owned_(files.create_appending(name, existing)), file_(owned_.get()), calibration_(std::move(calibration)) {
  // Tests the member, since the parameter has been moved from. The header goes out at once, so a
  // recording stopped before its first frame can still be read.
  file_->append_line(recording_header(!calibration_.empty()));
}

// Here the caller keeps the file, and it must outlive the writer.
RecordingWriter::RecordingWriter(AppendingFile& lines, std::string calibration)
    : file_(&lines), calibration_(std::move(calibration)) {
  file_->append_line(recording_header(!calibration_.empty()));
}

void RecordingWriter::write(const RecordedFrame& frame) {
  RecordedFrame under = frame;
  // The writer's id replaces the frame's own, so each line has the fields its header promises,
  // whatever frame is passed in.
  under.calibration = calibration_;
  file_->append_line(recording_line(under));
  // Counted after the append, so a line that threw is not included.
  ++frames_;
}

RecordingReader::RecordingReader(FileSystem& files, const std::string& name) : file_(files.open_for_reading(name)) {
  // An empty file gives an empty header and is refused below as no recording.
  const std::string header = file_->at_end() ? std::string() : file_->read_line(kLongestLine);
  if (!is_recording_header(header)) throw RecordingError(1, "not a recording: the first line is no header time,r1c1,...");
  calibrated_ = is_calibrated_header(header);
}

std::optional<RecordedFrame> RecordingReader::next() {
  if (file_->at_end()) return std::nullopt;
  std::string& line = line_;  // one buffer for every line, however many frames
  const bool whole = file_->read_piece(line, kLongestLine);
  // The rest of an overlong line is passed over, both to learn whether it has a line end and to
  // leave the reader at the next line.
  if (!whole) file_->skip_line();
  ++line_number_;
  // This stands before the length test, so a cut last line ends the recording quietly even when it
  // is too long.
  if (!file_->line_end_seen()) return std::nullopt;  // cut short: the end of what was kept
  if (!whole) throw RecordingError(line_number_, "the line is longer than any frame's");
  auto parsed = parse_recording_line(line, calibrated_);
  if (auto* problem = std::get_if<std::string>(&parsed)) throw RecordingError(line_number_, *problem);
  return std::get<RecordedFrame>(parsed);
}

}  // namespace pelm
