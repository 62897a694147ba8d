#include "control/menu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/number_parse.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace pelm {
namespace {

constexpr std::array<std::string_view, 6> kMenuTexts = {
    "1) Get data from sensor and save it on disk",
    "2) Show 3 dimentional view of data on disk",
    "3) Compare part on disk to new part",
    "4) Edge detection",
    "5) Help",
    "6) End program",
};
constexpr int kEndProgram = 6;

bool bytes_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

void draw_menu(Program& program) {
  Console& console = program.console;
  program.graphics.enter_text_mode();
  console.clear();
  console.set_color(7);
  console.print_at(5, 20, "Program for the Pelm Tactile Sensor");
  for (std::size_t i = 0; i < kMenuTexts.size(); ++i) {
    console.print_at(7 + 2 * static_cast<int>(i), 15, kMenuTexts[i]);
  }
}

// Steps 1470 to 1490: asks until an entry is accepted; returns its value.
float read_choice(Console& console) {
  for (;;) {
    console.set_cursor(19, 27);
    const std::string entry = console.line_input("choice");
    console.print_at(21, 18, std::string(31, ' '));
    if (menu_entry_accepted(entry)) return parse_leading_number(entry).value;
    console.beep();
    console.print_at(21, 18, "Illegal Entry, Please try again");
    console.set_cursor(19, 35);
    console.print(std::string(entry.size(), ' '));
  }
}

const ProgramFunction* function_for(const MenuFunctions& functions, float rounded) {
  if (rounded == 1) return &functions.acquire;
  if (rounded == 2) return &functions.show_relief;
  if (rounded == 3) return &functions.compare;
  if (rounded == 4) return &functions.measure_edge;
  if (rounded == 5) return &functions.show_help;
  return nullptr;
}

}  // namespace

bool menu_entry_accepted(std::string_view entry) { return bytes_less("0", entry) && bytes_less(entry, "7"); }

void run_menu(Program& program, const MenuFunctions& functions) {
  for (;;) {
    draw_menu(program);
    program.state.menu_choice = read_choice(program.console);
    // Halfway values round to even; huge values (1E6, or too large for a
    // single) call nothing, like 0 and 10.
    const float rounded = std::nearbyint(program.state.menu_choice);
    if (rounded == kEndProgram) return;
    const ProgramFunction* function = function_for(functions, rounded);
    if (function != nullptr && *function) (*function)(program);
  }
}

}  // namespace pelm
