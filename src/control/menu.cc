/*
 * Runs the menu loop: draws the table, asks until an entry passes the byte-string test, turns it
 * into a number and calls the function at that place. The number as typed stays in program.state
 * for the called function, while a rounded copy picks the entry. A rounded 6 ends the loop; other
 * accepted entries, even ones that call nothing, lead to a full redraw.
 */
#include "control/menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/number_parse.h"
#include "screen/console.h"
#include "screen/graphics.h"

namespace pelm {
namespace {

bool bytes_less(std::string_view a, std::string_view b) {
  // Plain char may be signed; the casts make 0xFF count as 255, not -1.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

void draw_menu(Program& program, const MenuTable& menu) {
  Console& console = program.console;
  program.graphics.enter_text_mode();
  console.clear();
  console.set_color(7);
  console.print_at(5, 20, "Program for the Pelm Tactile Sensor");
  int row = 7;
  for (const MenuEntry& entry : menu) {
    console.print_at(row, 15, entry.text);
    row += 2;
  }
}

// Steps 1470 to 1490: asks until an entry is accepted; returns its value.
float read_choice(Console& console) {
  for (;;) {
    console.set_cursor(19, 27);
    const std::string entry = console.line_input("choice");
    // Blanks the 31 columns of the message below before the entry is judged, so a valid entry
    // clears it too.
    console.print_at(21, 18, std::string(31, ' '));
    if (menu_entry_accepted(entry)) return parse_leading_number(entry).value;
    console.beep();
    console.print_at(21, 18, "Illegal Entry, Please try again");
    // The typing starts at column 35: 27 plus the eight characters of "choice? ".
    console.set_cursor(19, 35);
    console.print(std::string(entry.size(), ' '));
  }
}

}  // namespace

const ProgramFunction* menu_function(const MenuTable& menu, float rounded_choice) {
  for (std::size_t k = 0; k < menu.size(); ++k) {
    // Compared as floats, so a huge choice needs no conversion to an integer, which could
    // overflow. An empty function gives nullptr, so a caller can call what it gets.
    if (rounded_choice == static_cast<float>(k + 1)) return menu[k].function ? &menu[k].function : nullptr;
  }
  return nullptr;
}

bool menu_entry_accepted(std::string_view entry) { return bytes_less("0", entry) && bytes_less(entry, "7"); }

void run_menu(Program& program, const MenuTable& menu) {
  for (;;) {
    draw_menu(program, menu);
    program.state.menu_choice = read_choice(program.console);
    // Halfway values round to even; huge values (1E6, or too large for a
    // single) call nothing, like 0 and 10.
    const float rounded = std::nearbyint(program.state.menu_choice);
    if (rounded == kEndChoice) return;
    if (const ProgramFunction* function = menu_function(menu, rounded)) (*function)(program);
  }
}

}  // namespace pelm
