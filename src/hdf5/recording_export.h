#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/recording.h"

namespace pelm {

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
//   attributes of the file: "pad_name", "element_pitch_inches",
//             "software_version"
namespace hdf5_layout {
inline constexpr const char* kFrames = "frames";
inline constexpr const char* kTime = "time";
inline constexpr const char* kOffsets = "utc_offset_minutes";
inline constexpr const char* kPadName = "PELM 16 x 10";
inline constexpr std::int64_t kChunkFrames = 1024;
}  // namespace hdf5_layout

// Gives the next frame in order, or nothing after the last.
using FrameSupply = std::function<std::optional<RecordedFrame>()>;

// Builds the HDF5 file of the frames `next` gives, a chunk at a time, and
// puts it at `path` of `files` in one step, as every file the program
// writes (FileSystem::create_replacing: a temporary beside it, then a
// rename): an export that fails leaves whatever was at `path` as it was.
// Returns the number of frames. Raises pelm::Error for the file and
// whatever `next` raises.
std::int64_t export_hdf5(const FrameSupply& next, FileSystem& files, const std::string& path);

// The same file's bytes, for a caller that puts them elsewhere (standard
// output); `frames` gets the number of frames.
std::vector<std::uint8_t> hdf5_image(const FrameSupply& next, std::int64_t& frames);

}  // namespace pelm
