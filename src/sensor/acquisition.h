#pragma once

#include <string_view>

namespace pelm {

class Console;
struct Program;

inline constexpr std::string_view kPressReturn = "PRESS RETURN TO CONTINUE";

// Steps 1550 to 1850, the acquisition screen: draws the map box and the
// level legend, scans one frame into the current frame and paints each cell
// as its byte arrives. With a menu choice of exactly 1 it also saves the
// frame, replacing the stored one only when the frame is complete, and ends
// with a key wait. True when the frame was scanned in full; a false return
// has been reported, and for choice 1 the operator has been asked to go on.
bool acquire(Program& program);

// After a reported failure that ends a function: the prompt at column 2 of
// the row below the report, then a key wait, so the report stays readable
// until the operator has seen it.
void continue_after_failure(Console& console, std::string_view prompt);

}  // namespace pelm
