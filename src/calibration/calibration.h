#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/frame.h"
#include "common/raw_frame.h"

namespace pelm {

// A calibration of one pad: for each element the counts it read at known
// uniform pressures, from which counts map back to pressure. Between two
// levels the map is a straight line, below the first it runs to 0 kPa at 0
// counts, above the last it goes on with the last segment's slope. Counts
// at or below the threshold read 0 kPa, so that an unloaded element's noise
// adds no force. An element that never read above the threshold is dead:
// it reads no pressure at all.
inline constexpr std::size_t kMostLevels = 16;
inline constexpr std::size_t kLongestPadName = 120;

struct CalibrationLevel {
  float kpa = 0.0F;
  int frames = 0;  // the frames its counts are the mean of
  bool operator==(const CalibrationLevel&) const = default;
};

// What a known weight read under the calibration before any scaling.
struct WeightCheck {
  float newtons = 0.0F;     // the weight
  float measured_n = 0.0F;  // its mean total force
  int frames = 0;
  bool operator==(const WeightCheck&) const = default;
};

struct ElementCounts {
  std::vector<float> counts;  // at each level, in the levels' order; empty for a dead element
  bool dead() const { return counts.empty(); }
  bool operator==(const ElementCounts&) const = default;
};

struct Calibration {
  std::string pad_name;
  std::string date;              // when it was made, as a recording's time stamps
  std::string software_version;  // of the program that made it
  std::vector<CalibrationLevel> levels;  // rising pressures
  float threshold_counts = 2.0F;
  float scale = 1.0F;  // from a known weight; 1 without
  std::optional<WeightCheck> weight;
  std::array<ElementCounts, Frame::kDataCells> elements;  // the sensor's order
  bool operator==(const Calibration&) const = default;

  int dead_elements() const;
};

// Pressure per element in kPa, in the sensor's order; NaN for a dead element.
using PressureFrame = std::array<float, Frame::kDataCells>;

// A calibration made ready to apply: a table of the pressure of every
// count for every element, so that a frame costs one look-up an element.
class PressureMap {
 public:
  explicit PressureMap(const Calibration& calibration);
  // Element k (0..159) reading `counts`, which may lie between whole ones.
  float kpa(std::size_t k, float counts) const;
  PressureFrame apply(const RawFrame& raw) const;
  bool dead(std::size_t k) const { return dead_[k]; }

 private:
  struct Knot {
    float counts, kpa;
  };
  std::array<std::vector<Knot>, Frame::kDataCells> knots_;
  std::array<bool, Frame::kDataCells> dead_{};
  std::array<std::array<float, 256>, Frame::kDataCells> table_{};
  float threshold_ = 0.0F;
  float scale_ = 1.0F;
};

}  // namespace pelm
