#include "inspect/edge.h"

#include <cmath>

#include "common/frame.h"
#include "common/key_wait.h"
#include "common/program.h"
#include "common/program_state.h"
#include "platform/console.h"
#include "sensor/acquisition.h"

namespace pelm {
namespace {

constexpr float kThreshold = 4.0F;
constexpr float kRightAngle = 1.5707965F;        // radians
constexpr float kDegreesPerRadian = 57.295773F;  // their product is exactly 90
constexpr float kRun = 10.0F;         // the horizontal run between the outer columns
constexpr float kCentreRow = 8.0F;

struct EdgeRows {
  float left = 0.0F;   // E1, column 1
  float right = 0.0F;  // E2, column 10
  float mid_left = 0.0F;   // E3, column 5
  float mid_right = 0.0F;  // E4, column 6
};

// 2660 to 2710: the last row above the threshold in each column, 0 if none.
EdgeRows edge_rows(const Frame& frame) {
  EdgeRows edge;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    const auto r = static_cast<float>(row);
    if (frame.at(row, 1) > kThreshold) edge.left = r;
    if (frame.at(row, 10) > kThreshold) edge.right = r;
    if (frame.at(row, 5) > kThreshold) edge.mid_left = r;
    if (frame.at(row, 6) > kThreshold) edge.mid_right = r;
  }
  return edge;
}

// 2720 to 2760, in single precision step by step: the angle of the edge
// against the pad's rows, 0 when both outer columns meet it in the same row.
float rotation_degrees(const EdgeRows& edge) {
  const float rise = edge.left - edge.right;
  const float radians = rise == 0.0F ? kRightAngle : std::atan(kRun / rise);
  float degrees = radians * kDegreesPerRadian;
  if (degrees > 0.0F) {
    degrees = -(90.0F - degrees);
  } else if (degrees < 0.0F) {
    degrees = 90.0F - std::fabs(degrees);
  }
  return degrees;
}

// 2780, 2790: in inches; negative when the edge lies above the centre row.
float centre_offset_inches(const EdgeRows& edge) {
  const float centre = (edge.mid_left + edge.mid_right) * 0.5F;
  return (centre - kCentreRow) * kElementPitch;
}

}  // namespace

void measure_edge(Program& program) {
  Console& console = program.console;
  if (!acquire(program)) {  // 2650
    continue_after_failure(console, "return to continue");
    return;
  }
  const EdgeRows edge = edge_rows(program.state.frame);
  console.set_cursor(7, 40);
  console.print("Angle of rotation ");
  console.print_number(rotation_degrees(edge));
  console.end_line();
  console.set_cursor(9, 40);
  console.print("Center offset ");
  console.print_number(centre_offset_inches(edge));
  console.print(" inches");
  console.end_line();
  console.print_at(22, 2, "return to continue");
  key_wait(console);
}

}  // namespace pelm
