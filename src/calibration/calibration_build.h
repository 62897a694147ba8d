#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/calibration.h"

namespace pelm {

// What makes a set of frames no calibration (too few levels, a level twice,
// no frames), in words for the operator.
struct CalibrationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The frames taken under one uniform pressure.
struct LevelFrames {
  float kpa = 0.0F;
  std::vector<RawFrame> frames;
};

struct CalibrationInfo {
  std::string pad_name;
  std::string date;
  float threshold_counts = 2.0F;
};

// Per element the mean counts at each level, the levels put in rising
// order; at least two levels of at least one frame each, each pressure
// above 0 and given once. Raises CalibrationError.
Calibration build_calibration(std::vector<LevelFrames> levels, const CalibrationInfo& info);

// The weight's mean total force under the calibration as it is.
WeightCheck check_weight(const Calibration& calibration, float newtons, const std::vector<RawFrame>& frames);
// The calibration scaled so that the weight of `check` reads right, the
// check kept with it.
Calibration scaled_to_weight(Calibration calibration, const WeightCheck& check);

// A pad name as the operator gives it: up to kLongestPadName bytes, no
// control characters; the reason when it is not.
std::string pad_name_problem(const std::string& name);

}  // namespace pelm
