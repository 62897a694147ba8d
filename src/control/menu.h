#pragma once

#include <functional>
#include <string_view>

#include "common/program.h"

namespace pelm {

using ProgramFunction = std::function<void(Program&)>;

// The functions the menu calls, choice 1 to 5; choice 6 ends the program.
struct MenuFunctions {
  ProgramFunction acquire;
  ProgramFunction show_relief;
  ProgramFunction compare;
  ProgramFunction measure_edge;
  ProgramFunction show_help;
};

// Step 1490: an entry is accepted when, as a byte string, it lies strictly
// between "0" and "7" (so "10" and "2x" are accepted, "-1" and "" are not).
bool menu_entry_accepted(std::string_view entry);

// Steps 1390 to 1520: draws the menu, reads choices and calls the chosen
// functions until choice 6.
void run_menu(Program& program, const MenuFunctions& functions);

}  // namespace pelm
