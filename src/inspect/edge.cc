/*
 * Measures how a part's edge lies on the pad from one scan. measure_edge first has acquire fill
 * the program's shared frame, then reduces it to four edge rows, turns those into an angle and an
 * offset, and prints both as text before waiting for a key.
 */
#include "inspect/edge.h"

#include <cmath>

#include "common/number_format.h"
#include "sensor/program.h"
#include "common/program_state.h"
#include "screen/console.h"
#include "screen/key_wait.h"
#include "sensor/acquisition.h"

namespace pelm {
namespace {

constexpr float kRightAngle = 1.5707965F;        // radians
constexpr float kDegreesPerRadian = 57.295773F;  // their product is exactly 90
constexpr float kRun = 10.0F;                    // the horizontal run between the outer columns
constexpr float kCentreRow = 8.0F;

}  // namespace

EdgeRows edge_rows(const Frame& frame) {
  EdgeRows edge;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    const auto r = static_cast<float>(row);
    if (frame.at(row, 1) > kEdgeThreshold) edge.left = r;
    if (frame.at(row, 10) > kEdgeThreshold) edge.right = r;
    if (frame.at(row, 5) > kEdgeThreshold) edge.mid_left = r;
    if (frame.at(row, 6) > kEdgeThreshold) edge.mid_right = r;
  }
  return edge;
}

float rotation_degrees(const EdgeRows& edge) {
  const float rise = edge.left - edge.right;
  // Equal rows would divide by zero; the right angle used instead becomes 90 degrees, which the
  // next step turns into zero.
  const float radians = rise == 0.0F ? kRightAngle : std::atan(kRun / rise);
  float degrees = radians * kDegreesPerRadian;
  // Turns the angle from the vertical into one from the horizontal: rows 11 and 1 give atan(10 /
  // 10) = 45 and so -45, rows 1 and 11 give 45.
  if (degrees > 0.0F) {
    degrees = -(90.0F - degrees);
  } else if (degrees < 0.0F) {
    degrees = 90.0F - std::fabs(degrees);
  }
  return degrees;
}

float centre_offset_inches(const EdgeRows& edge) {
  // Rows 10 and 11 average 10.5, which is 2.5 rows below the centre. A column without an edge
  // enters as row 0.
  const float centre = (edge.mid_left + edge.mid_right) * 0.5F;
  return (centre - kCentreRow) * kElementPitch;
}

std::array<std::string, 2> edge_lines(const EdgeRows& edge) {
  return {
      "Angle of rotation " + format_number(rotation_degrees(edge)),
      "Center offset " + format_number(centre_offset_inches(edge)) + " inches",
  };
}

void measure_edge(Program& program) {
  Console& console = program.console;
  if (!acquire(program)) {  // step 2650
    continue_after_failure(console, "return to continue");
    return;
  }
  const std::array<std::string, 2> lines = edge_lines(edge_rows(program.state.frame));
  console.print_at(7, 40, lines[0]);
  console.print_at(9, 40, lines[1]);
  console.print_at(22, 2, "return to continue");
  key_wait(console);
}

}  // namespace pelm
