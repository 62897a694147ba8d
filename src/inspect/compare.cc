#include "inspect/compare.h"

#include <string>

#include "common/number_format.h"
#include "common/frame.h"
#include "common/key_wait.h"
#include "common/program.h"
#include "common/program_state.h"
#include "platform/console.h"
#include "sensor/acquisition.h"
#include "storage/frame_file.h"

namespace pelm {
namespace {

constexpr float kElementArea = kElementPitch * kElementPitch;

struct Areas {
  float good = 0.0F;     // A1
  float checked = 0.0F;  // A2
};

// 2480 to 2530: one single-precision addition per counted cell, so the sums
// differ from count times area in the seventh digit, as shown.
Areas contact_areas(const Frame& good, const Frame& checked) {
  Areas areas;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      if (good.at(row, col) > 0.0F) areas.good = kElementArea + areas.good;
      if (checked.at(row, col) > 0.0F) areas.checked = kElementArea + areas.checked;
    }
  }
  return areas;
}

// 2540: strict on both sides, so an empty good part never passes.
bool within_tolerance(const Areas& areas, float tolerance) {
  const float margin = areas.good * tolerance;
  return areas.good - margin < areas.checked && margin + areas.good > areas.checked;
}

void show_report(Console& console, const Areas& areas, float tolerance) {
  console.print_at(5, 40, "AREA OF GOOD PART:" + format_number(areas.good));
  console.print_at(7, 40, "AREA OF PART TO BE CHECKED:" + format_number(areas.checked));
  console.print_at(9, 40, "TOLERANCE:" + format_number(tolerance));
  console.print_at(11, 40, std::string("THE PART IS ") +
                               (within_tolerance(areas, tolerance) ? "WITHIN TOLERANCE" : "NOT WITHIN TOLERANCE"));
  console.print_at(22, 2, kPressReturn);
  key_wait(console);
}

}  // namespace

void compare(Program& program) {
  Console& console = program.console;
  if (!load_frame(program)) {  // 2390
    continue_after_failure(console, kPressReturn);
    return;
  }
  // 2400: at the cursor the menu left, below its last row.
  const float tolerance = console.number_input("TOLERANCE VALUE (IN %) ") / 100.0F;
  const Frame good = program.state.frame;  // 2420 to 2460
  if (!acquire(program)) {  // 2470
    continue_after_failure(console, kPressReturn);
    return;
  }
  show_report(console, contact_areas(good, program.state.frame), tolerance);
}

}  // namespace pelm
