#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/raw_frame.h"
#include "services/file_system.h"
#include "services/wall_clock.h"

namespace pelm {

// A recording: the sensor's frames as they came, one a line, in a CSV file
// that a spreadsheet reads as it is:
//
//   time,r1c1,r1c2,...,r1c10,r2c1,...,r16c10
//   2026-12-22T14:03:07.123+01:00,0,0,5,...,0
//
// The time is when the frame was complete, in local time to the
// millisecond, always with its offset from UTC, so that a recording made
// across a change of the clocks still plays at its pace. Then the 160 raw
// values (0..255) in the order the sensor sends them. Lines end with LF;
// CR LF is read as well. A last line without its line end was cut short
// (by a power cut: a recording that is stopped, or killed, ends in whole
// lines) and is left out; any other line that is no frame makes the file
// no recording.
//
// A recording made under a calibration says so: its header ends in one
// more column, `calibration`, and each line in the id of the calibration in
// force (calibration/calibration_file.h), so that the raw values can be put
// under that calibration or any later one. A recording made without one is
// written as before, byte for byte; both kinds are read.
struct RecordedFrame {
  LocalTime time;
  RawFrame values{};
  std::string calibration = {};  // the id in force; empty for none
  bool operator==(const RecordedFrame&) const = default;
};

inline constexpr std::string_view kRecordingExtension = ".csv";

// What is wrong with a file read as a recording; `line` counts from 1.
struct RecordingError : std::runtime_error {
  RecordingError(int line_number, const std::string& what)
      : std::runtime_error("line " + std::to_string(line_number) + ": " + what), line(line_number) {}
  int line;
};

// The longest calibration id a line may carry.
inline constexpr std::size_t kLongestCalibrationId = 16;

std::string recording_header(bool calibrated = false);
bool is_recording_header(std::string_view line);
// Whether the header is that of a recording made under a calibration.
bool is_calibrated_header(std::string_view line);

// 2026-12-22T14:03:07.123+01:00
std::string timestamp_text(const LocalTime& time);
std::optional<LocalTime> parse_timestamp(std::string_view text);

// One line without its line end; with the calibration column where the
// frame names a calibration.
std::string recording_line(const RecordedFrame& frame);
// The frame a line holds, or why it holds none; a calibrated recording's
// lines have the one field more.
std::variant<RecordedFrame, std::string> parse_recording_line(std::string_view line, bool calibrated = false);

// A whole recording's text, header first. Raises RecordingError.
std::vector<RecordedFrame> parse_recording(std::string_view text);

// The name of a recording started at `time`: pelm-20261222-140307.csv.
std::string recording_file_name(const LocalTime& time);

// Writes a recording a line at a time, each line at once, so that the file
// holds whole lines whenever the run ends. File errors raise pelm::Error.
// With a calibration id, the recording is a calibrated one and every frame
// is written under that id, whatever the frame says.
class RecordingWriter {
 public:
  RecordingWriter(FileSystem& files, const std::string& name, Existing existing, std::string calibration = {});
  // Onto lines that are no file of the folder (standard output).
  explicit RecordingWriter(AppendingFile& lines, std::string calibration = {});
  void write(const RecordedFrame& frame);
  int frames() const { return frames_; }

 private:
  std::unique_ptr<AppendingFile> owned_;
  AppendingFile* file_;
  std::string calibration_;
  int frames_ = 0;
};

// Reads a recording a frame at a time, so that a long session is never held
// whole, and no line longer than the header (the longest a recording has)
// either. The header is checked on opening. Raises RecordingError for a
// line that is no frame, pelm::Error for the file.
class RecordingReader {
 public:
  static constexpr std::size_t kLongestLine = 2048;

  RecordingReader(FileSystem& files, const std::string& name);
  // Nothing at the end, and for a last line cut short.
  std::optional<RecordedFrame> next();
  bool calibrated() const { return calibrated_; }

 private:
  std::unique_ptr<InputFile> file_;
  int line_number_ = 1;
  bool calibrated_ = false;
  std::string line_;
};

}  // namespace pelm
