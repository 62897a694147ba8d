#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "sensor/program.h"

namespace pelm {

using ProgramFunction = std::function<void(Program&)>;

// One line of the main menu and what choosing it calls; the entry that ends
// the program calls nothing.
struct MenuEntry {
  std::string_view text;
  ProgramFunction function;
};

// The menu in the order it is drawn: entry k is choice k + 1.
using MenuTable = std::array<MenuEntry, 6>;
inline constexpr int kHelpChoice = 5;  // also the "i" of the title screen
inline constexpr int kEndChoice = 6;

// The function of a choice, or nullptr when the choice calls nothing.
const ProgramFunction* menu_function(const MenuTable& menu, float rounded_choice);

// Step 1490: an entry is accepted when, as a byte string, it lies strictly
// between "0" and "7" (so "10" and "2x" are accepted, "-1" and "" are not).
bool menu_entry_accepted(std::string_view entry);

// Steps 1390 to 1520: draws the menu, reads choices and calls the chosen
// functions until choice 6.
void run_menu(Program& program, const MenuTable& menu);

}  // namespace pelm
