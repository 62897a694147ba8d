#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "sim/frame_source.h"

namespace pelm::sim {

// Where a part lies on the pad. Its lower edge is a straight line through
// the pad's centre row (8) shifted by offset_rows, rising at angle_deg
// (positive: the edge lies lower at column 10 than at column 1); the part
// reaches height_rows up from that edge, across the whole width.
struct Placement {
  double angle_deg = 0;
  double offset_rows = 0;
  int height_rows = 7;
};

// The last row of the part in a column: the lowest row whose centre lies on
// the part's side of the edge. May lie outside 1..16.
int edge_row(const Placement& placement, int col);

// Frames of a rectangle-like part pressed on the pad, placed afresh for each
// scan unless the angle or the offset is fixed. Inside the part the raw
// values run from 5 (at its sides) to 30 (along its middle), so every
// display level from 3 up appears; outside it some cells carry noise of 1 to
// 4, which stays below the edge threshold, and the rest read 0. The same
// seed gives the same frames.
class GeneratedFrames : public FrameSource {
 public:
  explicit GeneratedFrames(std::uint32_t seed, std::optional<double> angle_deg = {},
                           std::optional<double> offset_rows = {});
  RawFrame next() override;

  // The share of the cells outside the part that carry noise.
  static constexpr double kNoiseShare = 0.25;

  Placement next_placement();
  RawFrame render(const Placement& placement, double noise_share = kNoiseShare);

 private:
  std::mt19937 random_;
  std::optional<double> angle_deg_;
  std::optional<double> offset_rows_;
};

}  // namespace pelm::sim
