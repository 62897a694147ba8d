#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/recording.h"

namespace pelm {

struct Calibration;

// A recording as an HDF5 file, for analysis programs that read HDF5
// (h5py, MATLAB's h5read). HDF5 keeps arrays in row-major order, as C and
// numpy do; MATLAB shows every dataset with its dimensions reversed.
//
//   /frames   uint8, N x 16 x 10: frame, row 1..16, column 1..10, the raw
//             values; chunked and compressed with deflate
//   /time     int64, N: when each frame was complete, in milliseconds since
//             1970-01-01 UTC; attributes "units" and "utc_offset_minutes"
//             (the first frame's offset of local time from UTC)
//   /utc_offset_minutes  int16, N: each frame's offset, only where the
//             offset changes within the recording (a change of the clocks)
//   /pressure_kpa  float32, N x 16 x 10, under a calibration only: each
//             element's pressure as PressureMap gives it, element for
//             element beside /frames; NaN for a dead element; chunked and
//             compressed as /frames; attribute "units" ("kPa")
//   attributes of the file: "pad_name" (the calibration's pad name where it
//             has one, a recording naming none), "element_pitch_inches",
//             "software_version"; under a calibration "calibration_id";
//             for a recording made under one "recorded_calibration_id",
//             the id it names (its first frame's), whether or not that is
//             the calibration applied
namespace hdf5_layout {
inline constexpr const char* kFrames = "frames";
inline constexpr const char* kTime = "time";
inline constexpr const char* kOffsets = "utc_offset_minutes";
inline constexpr const char* kPressure = "pressure_kpa";
inline constexpr const char* kPadName = "PELM 16 x 10";
inline constexpr std::int64_t kChunkFrames = 1024;
}  // namespace hdf5_layout

// Gives the next frame in order, or nothing after the last.
using FrameSupply = std::function<std::optional<RecordedFrame>()>;

// What an export wrote, beside the file itself.
struct ExportSummary {
  std::int64_t frames = 0;
  std::string recorded_calibration;  // the id the recording names; empty for none
};

// Builds the HDF5 file of the frames `next` gives, a chunk at a time, with
// their pressure under `calibration` where one is given, and puts it at
// `path` of `files` in one step, as every file the program writes
// (FileSystem::create_replacing: a temporary beside it, then a rename): an
// export that fails leaves whatever was at `path` as it was. Raises
// pelm::Error for the file and whatever `next` raises.
ExportSummary export_hdf5(const FrameSupply& next, FileSystem& files, const std::string& path,
                          const Calibration* calibration = nullptr);

// The same file's bytes, for a caller that puts them elsewhere (standard
// output).
struct Hdf5Image {
  std::vector<std::uint8_t> bytes;
  ExportSummary summary;
};
Hdf5Image hdf5_image(const FrameSupply& next, const Calibration* calibration = nullptr);

}  // namespace pelm
