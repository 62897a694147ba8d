/*
 * Holds the program until a key is pressed, printing a prompt first where one is given.
 */
#include "screen/key_wait.h"

#include <algorithm>

#include "screen/console.h"

namespace pelm {

void key_wait(Console& console) { (void)console.wait_key(); }

void prompt_and_wait(Console& console, std::string_view prompt) {
  console.print(prompt);
  console.end_line();
  key_wait(console);
}

void continue_after_failure(Console& console, std::string_view prompt) {
  const Screen& screen = console.screen();
  // Cursor positions (7, 30) and (8, 1) both give row 8; row 25 stays 25.
  const int row = screen.cursor_col == 1 ? screen.cursor_row : std::min(screen.cursor_row + 1, kTextRows);
  console.print_at(row, 2, prompt);
  key_wait(console);
}

}  // namespace pelm
