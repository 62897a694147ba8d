#pragma once

#include <array>
#include <string>

#include "common/frame.h"

namespace pelm {

struct Program;

// The area one pressed element stands for, in square inches.
inline constexpr float kElementArea = kElementPitch * kElementPitch;

struct ContactAreas {
  float good = 0.0F;     // of the stored part
  float checked = 0.0F;  // of the part just scanned
};

// The area of the elements above 0 (steps 2480 to 2530). It is summed one
// single-precision addition per counted cell, which is why 50 cells show
// as .2520501 rather than 50 times the element's area: the report prints
// the sum the program really made.
float contact_area(const Frame& frame);
ContactAreas contact_areas(const Frame& good, const Frame& checked);

// Step 2540: strict on both sides, so an empty good part never passes. The
// tolerance is a fraction (.05 for 5 %).
bool within_tolerance(const ContactAreas& areas, float tolerance);

// The four lines of the report, as the screen shows them from row 5 on.
std::array<std::string, 4> comparison_lines(const ContactAreas& areas, float tolerance);

// Steps 2360 to 2610: loads the good part from the stored frame, asks for a
// tolerance in percent, scans the part to check and reports both contact
// areas and whether the new one lies strictly inside the band. When the
// stored frame cannot be loaded or the scan fails, no areas or verdict are
// shown: the report stays until the operator presses a key.
void compare(Program& program);

}  // namespace pelm
