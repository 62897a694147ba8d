#pragma once

#include <array>
#include <string>

#include "common/frame.h"

namespace pelm {

struct Program;

// The last row of each measured column whose value is above the threshold,
// 0 where none is.
struct EdgeRows {
  float left = 0.0F;       // column 1
  float right = 0.0F;      // column 10
  float mid_left = 0.0F;   // column 5
  float mid_right = 0.0F;  // column 6
  bool operator==(const EdgeRows&) const = default;
};

inline constexpr float kEdgeThreshold = 4.0F;

// Steps 2660 to 2710: where the part's edge crosses the measured columns.
EdgeRows edge_rows(const Frame& frame);
// Steps 2720 to 2760, each in single precision so the figure is the one
// the screen has always printed: the angle of the edge against the pad's
// rows, 0 when both outer columns meet it in the same row.
float rotation_degrees(const EdgeRows& edge);
// Steps 2780 and 2790: in inches; negative when the edge lies above the
// centre row.
float centre_offset_inches(const EdgeRows& edge);

// The two lines of the result, as the screen shows them at rows 7 and 9.
std::array<std::string, 2> edge_lines(const EdgeRows& edge);

// Steps 2620 to 2830: scans a part, finds where its edge crosses columns 1,
// 10, 5 and 6, and reports the edge's angle of rotation in degrees and its
// offset from the centre row in inches. When the scan fails nothing is
// computed: the report stays until the operator presses a key.
void measure_edge(Program& program);

}  // namespace pelm
