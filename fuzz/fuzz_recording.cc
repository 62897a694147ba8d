// The recording reader on any file: it gives exactly the frames the rules
// of a recording say, and stops at the line they say with their words.
//
// Rules of the model: the file's lines (see model_lines), the last one cut
// short when no line end follows it (a CR at the very end ends it, as a CR
// LF would). The first line is the header, or the header of a calibrated
// recording (one CR of its own aside), else line 1 is no recording. After
// it every line but one cut short at the end is a frame: a time of the form
// 2026-12-22T14:03:07.123+01:00 and 160 values, each one to three digits
// 0..255, between commas, and in a calibrated recording a calibration id
// (up to 16 of 0-9 a-f) after them; a line of 2048 bytes or more is longer
// than any frame's. The first line that breaks a rule ends the reading with
// its number and what is wrong, what the line holds quoted with its
// controls spelt out.
//
// Input: see file_input (a block size byte, then the file). Most inputs the
// fuzzer makes are no recording at line 1; the seeds hold a header and
// frames for it to change.

#include <cstdint>
#include <optional>
#include <string>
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

struct Expected {
  std::vector<RecordedFrame> frames;
  int bad_line = 0;  // 0: a recording to its end
  std::string words;
};

// A line as the rules read it: the frame, or the words of what is wrong.
std::variant<RecordedFrame, std::string> model_line(std::string line, bool calibrated) {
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
  RecordedFrame frame;
  const std::optional<LocalTime> time = parse_timestamp(fields[0]);
  if (!time) return "'" + escape_controls(fields[0]) + "' is no time of the form 2026-12-22T14:03:07.123+01:00";
  frame.time = *time;
  for (std::size_t k = 0; k < frame.values.size(); ++k) {
    const std::string& field = fields[k + 1];
    int value = 0;
    bool fine = !field.empty() && field.size() <= 3;
    for (const char c : field) {
      fine = fine && c >= '0' && c <= '9';
      if (fine) value = value * 10 + (c - '0');
    }
    if (!fine || value > 255) {
      return "the value of r" + std::to_string(k / Frame::kDataCols + 1) + "c" +
             std::to_string(k % Frame::kDataCols + 1) + ", '" + escape_controls(field) + "', is no whole number 0..255";
    }
    frame.values[k] = static_cast<std::uint8_t>(value);
  }
  if (calibrated) {
    const std::string& id = fields.back();
    bool hex = id.size() <= 16;
    for (const char c : id) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!hex) return "'" + escape_controls(id) + "' is no calibration id";
    frame.calibration = id;
  }
  return frame;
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
    expected.frames.push_back(std::get<RecordedFrame>(read));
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
  fuzz::require(frames == expected.frames, kTarget, "the frames read");
  return 0;
}
