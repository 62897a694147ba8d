#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/console_device.h"
#include "screen/screen.h"
#include "screen/screen_snapshots.h"

namespace pelm {

// The text screen and keyboard as every screen of the program uses them.
// It writes the screen model; the device shows it and supplies keys.
//
// F12 is no key of the program: wherever a key is read, it saves a picture
// of the screen through `snapshots` and says so on the message line, and
// the read goes on for the next key.
class Console {
 public:
  static constexpr std::uint8_t kCursorLeft = 29;  // printed, moves one column left

  Console(Screen& screen, ConsoleDevice& device, ScreenSnapshots* snapshots = nullptr)
      : screen_(screen), device_(device), snapshots_(snapshots) {}

  // Blanks the current page in the colours in force; the cursor goes to
  // (1, 1). The message line is cleared with it.
  void clear();
  void set_cursor(int row, int col);
  // One value: foreground 0..15, 16..31 for blinking; background and border
  // stay. Three values set all of them. Out of range raises error 5.
  void set_color(int fg);
  void set_color(int fg, int bg, int border);

  // Prints code page 437 bytes and keeps the cursor right after them.
  void print(std::string_view bytes);
  void print_number(float value);
  // Cursor to column 1 of the next row, scrolling on the last row.
  void end_line();
  // Sets the cursor, prints, ends the line.
  void print_at(int row, int col, std::string_view bytes);

  // Prints the prompt and "? ", echoes the keys typed until Enter, then ends
  // the line. Backspace takes back the last character. The entry stays on
  // the row it started on.
  std::string line_input(std::string_view prompt);
  // The numeric form: asks again, at the same place, until the line holds a
  // number and nothing else.
  float number_input(std::string_view prompt);

  std::optional<Key> poll_key();
  Key wait_key();
  void beep();
  // Puts plain words on the message line and shows them, any control
  // character in them spelt out (escape_controls); an empty text clears it.
  void show_message(std::string_view text);
  // Shows the model now; for the program's long waits on the sensor.
  void present();

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

 private:
  void put(std::uint8_t ch);
  void next_row();
  void save_snapshot();

  Screen& screen_;
  ConsoleDevice& device_;
  ScreenSnapshots* snapshots_;
};

}  // namespace pelm
