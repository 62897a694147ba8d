#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration_build.h"

namespace pelm {

class FileSystem;

// The frames a level or a weight is taken from may come from a recording;
// so many frames are more than any rig is held still for.
inline constexpr std::size_t kMostFramesPerLevel = 100000;

struct LevelRecording {
  float kpa = 0.0F;
  std::string path;
};

struct WeightRecording {
  float newtons = 0.0F;
  std::string path;
};

struct RecordingsCalibration {
  std::vector<LevelRecording> levels;
  std::optional<WeightRecording> weight;
  bool scale_to_weight = false;  // else the weight only checks
  CalibrationInfo info;
};

// The frames of a recording, at most kMostFramesPerLevel. Raises
// pelm::Error for the file and for what it holds, naming it.
std::vector<RawFrame> recording_frames(FileSystem& files, const std::string& path);

// A calibration from a recording for each level, checked (or scaled) by
// the weight's where one is given. Raises CalibrationError and pelm::Error.
Calibration calibrate_from_recordings(FileSystem& files, const RecordingsCalibration& request);

}  // namespace pelm
