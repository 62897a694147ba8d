/*
 * Exports recordings to HDF5, either from a recording file or from arrays in memory. Both ways
 * hand export_hdf5 a function that yields the next frame, or nothing at the end, so frames are
 * passed on one at a time. The whole export runs without the GIL, and both return the number of
 * frames written.
 */
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "errors.h"
#include "files/posix_file_system.h"
#include "hdf5/recording_export.h"
#include "pad_calibration.h"
#include "storage/recording.h"

namespace pelm::python {
namespace {

using Milliseconds = py::array_t<std::int64_t, py::array::c_style>;
using Offsets = py::array_t<std::int16_t, py::array::c_style>;
using Frames = py::array_t<std::uint8_t, py::array::c_style>;

// The calibration's own, or none.
const Calibration* under(const PadCalibration* calibration) {
  return calibration != nullptr ? &calibration->calibration() : nullptr;
}

// The reader lives in this function and is captured by reference, so it must outlast the
// export_hdf5 call, as it does here.
std::int64_t export_file(const std::string& recording, const std::string& output, const PadCalibration* calibration) {
  const py::gil_scoped_release released;
  PosixFileSystem files;
  try {
    RecordingReader reader(files, recording);
    return export_hdf5([&] { return reader.next(); }, files, output, under(calibration)).frames;
  } catch (const RecordingError& error) {
    // The failure names the recording, not the output, and stays a plain C++ exception until the
    // translator runs with the GIL held.
    throw RecordingFailure{recording, error.what(), error.line};
  }
}

// Arrays the package has checked already: N times, N frames, N offsets.
std::int64_t export_arrays(const Milliseconds& times, const Frames& frames, const Offsets& offsets,
                           const std::string& output, const PadCalibration* calibration) {
  const py::ssize_t n = times.shape(0);
  if (times.ndim() != 1 || frames.ndim() != 3 || offsets.ndim() != 1 || frames.shape(0) != n || offsets.shape(0) != n ||
      frames.shape(1) != Frame::kDataRows || frames.shape(2) != Frame::kDataCols) {
    throw py::value_error("a recording is N times, N frames of 16 rows by 10 columns and N UTC offsets");
  }
  const py::gil_scoped_release released;
  PosixFileSystem files;
  py::ssize_t k = 0;
  return export_hdf5(
      [&]() -> std::optional<RecordedFrame> {
        // `k` counts the frames handed out. With n = 2 the calls give frame 0, frame 1 and then
        // nothing; with n = 0 the first call already ends the export.
        if (k == n) return std::nullopt;
        RecordedFrame frame;
        frame.time.utc = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(times.at(k)));
        frame.time.offset = std::chrono::minutes(offsets.at(k));
        // Frame k is the run of 160 bytes from k * 160, which holds because the array type is
        // dense and row-major.
        std::copy_n(frames.data() + k * Frame::kDataCells, Frame::kDataCells, frame.values.begin());
        ++k;
        return frame;
      },
      files, output, under(calibration))
      .frames;
}

}  // namespace

void bind_hdf5(py::module_& module) {
  module.def("export_file", &export_file, py::arg("recording"), py::arg("output"), py::arg("calibration").none(true));
  module.def("export_arrays", &export_arrays, py::arg("times"), py::arg("frames"), py::arg("utc_offsets"),
             py::arg("output"), py::arg("calibration").none(true));
  // Set only where this file is built in; the module sets it to false otherwise, so Python can ask
  // before it calls an export.
  module.attr("HAVE_HDF5") = true;
}

}  // namespace pelm::python
