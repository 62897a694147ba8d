#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "calibration/calibration.h"

namespace pelm {

class FileSystem;

// A calibration file is JSON, written one element a line:
//
//   {"format": "pelm calibration 1", "id": "5f0c...", "pad": "left",
//    "date": "2026-12-22T14:03:07.123+01:00", "software_version": "1.0.0",
//    "levels": [{"kpa": 20, "frames": 30}, ...], "threshold_counts": 2,
//    "scale": 1, "weight": {"newtons", "measured_n", "frames"} (when checked),
//    "counts": [[c at each level] for each element, null for a dead one]}
//
// The id is 16 hex digits of a hash of everything else, so that it names
// exactly this content: a file whose id does not match is refused.
inline constexpr std::string_view kCalibrationFormat = "pelm calibration 1";
inline constexpr std::size_t kLargestCalibrationFile = 256 * 1024;

// The calibration's id, from its content.
std::string calibration_id(const Calibration& calibration);

std::string calibration_json(const Calibration& calibration);
// Raises pelm::Error 5 with the reason for text that is no calibration.
Calibration parse_calibration(std::string_view text);

// Through the program's files: written whole or not at all, read within
// kLargestCalibrationFile. Raise pelm::Error naming the file.
void write_calibration(FileSystem& files, const std::string& path, const Calibration& calibration);
Calibration read_calibration(FileSystem& files, const std::string& path);
// The calibration a command was given, or none for an empty path (no
// --calibration and none in pelm.conf).
std::optional<Calibration> read_chosen_calibration(FileSystem& files, const std::string& path);

}  // namespace pelm
