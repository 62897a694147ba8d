/*
 * Reads and writes recordings and single frame files for Python. Reading collects plain C++
 * columns without the GIL and wraps them as numpy arrays once the GIL is back; writing goes the
 * other way, converting and checking the arrays first and releasing the GIL only for the file
 * work. Times cross the border as milliseconds since the epoch in UTC, with each frame's local
 * offset in minutes beside them.
 */
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "arrays.h"
#include "errors.h"
#include "files/posix_file_system.h"
#include "storage/frame_file.h"
#include "storage/recording.h"
#include "system/system_wall_clock.h"

namespace pelm::python {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using Instant = std::chrono::sys_time<milliseconds>;
using Milliseconds = py::array_t<std::int64_t, py::array::c_style>;
using Offsets = py::array_t<std::int16_t, py::array::c_style>;
using Frames = py::array_t<std::uint8_t, py::array::c_style>;

// The widest offset a recording's time stamp can carry: 23:59.
constexpr int kWidestOffset = 23 * 60 + 59;
// The years a time stamp's four digits hold.
constexpr int kFirstYear = 0;
constexpr int kLastYear = 9999;

// Recordings as their lines are read: times, values and offsets side by
// side, handed to numpy without a copy.
struct RecordingColumns {
  // One time and one offset for each frame, and 160 values. The three must grow together, because
  // read_recording takes the frame count from `times` alone.
  std::vector<std::int64_t> times;
  std::vector<std::uint8_t> values;
  std::vector<std::int16_t> offsets;
  std::string calibration;  // the first id a frame names; empty for none
};

// The frames a recording of this size can hold at most (each line at
// least its time and 160 one-digit values), held to a bound: room made for
// them at once is only claimed as it is filled, and saves growing the
// columns, a copy each time, while a long recording is read.
std::size_t most_frames_in(const std::string& path) {
  // 29 characters of time, a separator and a digit for each of 160 values, and the line end make
  // 350 bytes. A file of 35,000 bytes therefore gets room for 100 frames; the bound of a million
  // is reached at 350 MB.
  constexpr std::uintmax_t kShortestLine = 29 + 2 * Frame::kDataCells + 1;
  constexpr std::uintmax_t kMostRoomMade = 1'000'000;
  std::error_code unknown;
  const std::uintmax_t bytes = std::filesystem::file_size(path, unknown);
  // A size that can't be read is no error here: nothing is reserved, and opening the file reports
  // what is wrong.
  return unknown ? 0 : static_cast<std::size_t>(std::min(bytes / kShortestLine, kMostRoomMade));
}

RecordingColumns read_columns(const std::string& path) {
  PosixFileSystem files;
  RecordingColumns columns;
  const std::size_t room = most_frames_in(path);
  columns.times.reserve(room);
  columns.values.reserve(room * Frame::kDataCells);
  columns.offsets.reserve(room);
  try {
    RecordingReader reader(files, path);
    // The reader's empty optional ends the loop, so a recording without frames gives empty
    // columns.
    while (const std::optional<RecordedFrame> frame = reader.next()) {
      columns.times.push_back(frame->time.utc.time_since_epoch().count());
      columns.values.insert(columns.values.end(), frame->values.begin(), frame->values.end());
      columns.offsets.push_back(static_cast<std::int16_t>(frame->time.offset.count()));
      // Later ids are not compared with the first; a recording that changes its calibration
      // reports only the one it began with.
      if (columns.calibration.empty()) columns.calibration = frame->calibration;
    }
  } catch (const RecordingError& error) {
    const std::string what = error.what();
    // Carried as a plain C++ exception because the GIL is released at this point; the Python
    // exception is built in the translator, after the caller's guard has taken the GIL back. The
    // frames read so far are dropped.
    throw RecordingFailure{path, what, error.line};
  }
  return columns;
}

std::tuple<py::array, py::array, py::array, std::optional<std::string>> read_recording(const std::string& path) {
  RecordingColumns columns;
  {
    // Nothing here waits on Python: other threads run meanwhile.
    const py::gil_scoped_release released;
    columns = read_columns(path);
  }
  // Counted before the columns are moved from, as the moves below empty `times`.
  const auto frames = static_cast<py::ssize_t>(columns.times.size());
  return {owning_array(std::move(columns.times), {frames}, py::dtype("datetime64[ms]")),
          owning_array(std::move(columns.values), {frames, Frame::kDataRows, Frame::kDataCols},
                       py::dtype::of<std::uint8_t>()),
          owning_array(std::move(columns.offsets), {frames}, py::dtype::of<std::int16_t>()),
          columns.calibration.empty() ? std::nullopt : std::optional<std::string>(columns.calibration)};
}

// Without an offset, the system's local offset at that instant is used, so summer and winter times
// in one recording can get different ones. A given offset is taken as it is, within the limits
// below.
LocalTime stamp_of(std::int64_t ms, std::optional<int> offset) {
  const Instant utc{milliseconds(ms)};
  const LocalTime time = offset ? LocalTime{utc, minutes(*offset)} : local_time_at(utc);
  if (time.offset.count() < -kWidestOffset || time.offset.count() > kWidestOffset) {
    throw py::value_error("a UTC offset is at most 23:59 (1439 minutes) either way");
  }
  // The year is checked in local time. 23:30 UTC on the last day of 9999 passes with offset 0 but
  // is refused with offset 60, which lands in the year 10000. floor() is needed for times before
  // 1970: -1 ms belongs to the day before the epoch, where plain truncation would give the epoch's
  // own day.
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(time.utc + time.offset)};
  if (static_cast<int>(date.year()) < kFirstYear || static_cast<int>(date.year()) > kLastYear) {
    throw py::value_error("a recording's times lie in the years 0000 to 9999");
  }
  return time;
}

// Every frame is checked before the file is touched.
std::vector<RecordedFrame> recorded_frames(const Milliseconds& times, const Frames& frames,
                                           const std::optional<Offsets>& offsets) {
  // -1 marks times that are not one-dimensional. The test below stops at the first mismatch, so
  // the later axes of `frames` are asked for only when it has three.
  const py::ssize_t n = times.ndim() == 1 ? times.shape(0) : -1;
  if (n < 0 || frames.ndim() != 3 || frames.shape(0) != n || frames.shape(1) != Frame::kDataRows ||
      frames.shape(2) != Frame::kDataCols) {
    throw py::value_error("a recording is N times and N frames of 16 rows by 10 columns");
  }
  if (offsets && (offsets->ndim() != 1 || offsets->shape(0) != n)) {
    throw py::value_error("a recording has one UTC offset for each frame");
  }
  std::vector<RecordedFrame> recorded(static_cast<std::size_t>(n));
  // The array type is dense and row-major, so frame k starts k * 160 bytes in, and its values can
  // be copied in one run.
  const std::uint8_t* values = frames.data();
  for (py::ssize_t k = 0; k < n; ++k) {
    RecordedFrame& frame = recorded[static_cast<std::size_t>(k)];
    frame.time = stamp_of(times.at(k), offsets ? std::optional<int>(offsets->at(k)) : std::nullopt);
    std::copy_n(values + k * Frame::kDataCells, Frame::kDataCells, frame.values.begin());
  }
  return recorded;
}

// Replaces a file that exists, which is why the conversion comes first: a bad shape, offset or
// year raises while the old file is still whole. The conversion also reads the Python arrays, so
// the GIL is released only after it.
void write_recording(const std::string& path, const Milliseconds& times, const Frames& frames,
                     const std::optional<Offsets>& offsets) {
  const std::vector<RecordedFrame> recorded = recorded_frames(times, frames, offsets);
  const py::gil_scoped_release released;
  PosixFileSystem files;
  RecordingWriter writer(files, path, Existing::kReplace);
  for (const RecordedFrame& frame : recorded) writer.write(frame);
}

py::array read_frame(const std::string& path) {
  // Declared outside the block so that it outlives the guard; the numpy array is made from it with
  // the GIL held.
  Frame frame;
  {
    const py::gil_scoped_release released;
    PosixFileSystem files;
    frame = read_frame_file(files, path);
  }
  return frame_array(frame);
}

void write_frame(const std::string& path, const py::array& values) {
  // Converted before the GIL is released, since this reads a Python object and raises for an
  // unsuitable one before the file is opened.
  const Frame frame = frame_of_array(values);
  const py::gil_scoped_release released;
  PosixFileSystem files;
  save_frame(files, frame, path);
}

}  // namespace

void bind_files(py::module_& module) {
  module.def("read_recording", &read_recording, py::arg("path"));
  module.def("write_recording", &write_recording, py::arg("path"), py::arg("times"), py::arg("frames"),
             py::arg("utc_offsets"));
  module.def("read_frame_file", &read_frame, py::arg("path"));
  module.def("write_frame_file", &write_frame, py::arg("path"), py::arg("frame"));
}

}  // namespace pelm::python
