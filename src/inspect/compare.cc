#include "inspect/compare.h"

#include "common/number_format.h"
#include "sensor/program.h"
#include "common/program_state.h"
#include "screen/console.h"
#include "screen/key_wait.h"
#include "sensor/acquisition.h"
#include "storage/frame_file.h"

namespace pelm {
namespace {

void show_report(Console& console, const ContactAreas& areas, float tolerance) {
  int row = 5;
  for (const std::string& line : comparison_lines(areas, tolerance)) {
    console.print_at(row, 40, line);
    row += 2;
  }
  console.print_at(22, 2, kPressReturn);
  key_wait(console);
}

}  // namespace

float contact_area(const Frame& frame) {
  float area = 0.0F;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      if (frame.at(row, col) > 0.0F) area = kElementArea + area;
    }
  }
  return area;
}

ContactAreas contact_areas(const Frame& good, const Frame& checked) {
  return {contact_area(good), contact_area(checked)};
}

bool within_tolerance(const ContactAreas& areas, float tolerance) {
  const float margin = areas.good * tolerance;
  return areas.good - margin < areas.checked && margin + areas.good > areas.checked;
}

std::array<std::string, 4> comparison_lines(const ContactAreas& areas, float tolerance) {
  return {
      "AREA OF GOOD PART:" + format_number(areas.good),
      "AREA OF PART TO BE CHECKED:" + format_number(areas.checked),
      "TOLERANCE:" + format_number(tolerance),
      std::string("THE PART IS ") + (within_tolerance(areas, tolerance) ? "WITHIN TOLERANCE" : "NOT WITHIN TOLERANCE"),
  };
}

void compare(Program& program) {
  Console& console = program.console;
  if (!load_frame(program.files, program.trap, program.state.frame)) {  // step 2390: the good part
    continue_after_failure(console, kPressReturn);
    return;
  }
  // Step 2400 asks at the cursor the menu left, below its last row.
  const float tolerance = console.number_input("TOLERANCE VALUE (IN %) ") / 100.0F;
  const Frame good = program.state.frame;  // kept while the new part is scanned
  if (!acquire(program)) {  // step 2470: the part to check
    continue_after_failure(console, kPressReturn);
    return;
  }
  show_report(console, contact_areas(good, program.state.frame), tolerance);
}

}  // namespace pelm
