#include "screen/console.h"

#include <algorithm>

#include "common/error.h"
#include "common/number_format.h"
#include "common/number_parse.h"
#include "common/outside_text.h"

namespace pelm {
namespace {

bool is_printable(Key key) { return key >= 32 && key <= 126; }

}  // namespace

void Console::clear() {
  screen_.page().fill(screen_.blank());
  screen_.cursor_row = 1;
  screen_.cursor_col = 1;
  // A message speaks of what the page showed; a new page leaves it
  // behind. The next present shows both.
  if (!screen_.message.empty()) {
    screen_.message.clear();
    ++screen_.messages;
  }
}

void Console::set_cursor(int row, int col) {
  if (row < 1 || row > kTextRows || col < 1 || col > kTextCols) throw Error(kIllegalFunctionCall);
  screen_.cursor_row = row;
  screen_.cursor_col = col;
}

void Console::set_color(int fg) {
  if (fg < 0 || fg > 31) throw Error(kIllegalFunctionCall);
  screen_.fg = fg & 15;
  screen_.blink = fg >= 16;
}

void Console::set_color(int fg, int bg, int border) {
  if (bg < 0 || bg > 7 || border < 0 || border > 15) throw Error(kIllegalFunctionCall);
  set_color(fg);
  screen_.bg = bg;
  screen_.border = border;
}

void Console::next_row() {
  screen_.cursor_col = 1;
  if (screen_.cursor_row < kTextRows) {
    ++screen_.cursor_row;
  } else {
    screen_.page().scroll_up(screen_.blank());
  }
}

void Console::put(std::uint8_t ch) {
  if (ch == kCursorLeft) {
    if (screen_.cursor_col > 1) --screen_.cursor_col;
    return;
  }
  // The wrap after column 80 waits for the next character, so a text that
  // ends exactly at column 80 and then ends its line takes one row, not two.
  if (screen_.cursor_col > kTextCols) next_row();
  Cell& cell = screen_.page().at(screen_.cursor_row, screen_.cursor_col);
  cell = Cell{ch, static_cast<std::uint8_t>(screen_.fg), static_cast<std::uint8_t>(screen_.bg), screen_.blink};
  ++screen_.cursor_col;
}

void Console::print(std::string_view bytes) {
  for (char c : bytes) put(static_cast<std::uint8_t>(c));
}

void Console::print_number(float value) { print(format_number(value)); }

void Console::end_line() { next_row(); }

void Console::print_at(int row, int col, std::string_view bytes) {
  set_cursor(row, col);
  print(bytes);
  end_line();
}

std::string Console::line_input(std::string_view prompt) {
  print(prompt);
  print("? ");
  // Leave the last column free so the entry never wraps or scrolls.
  const int room = screen_.cursor_col <= kTextCols ? kTextCols - screen_.cursor_col : 0;
  std::string entry;
  screen_.cursor_shown = true;
  for (;;) {
    const Key key = wait_key();
    if (key == kKeyEnter) break;
    if (key == kKeyBackspace || key == kKeyDelete) {
      if (entry.empty()) continue;
      entry.pop_back();
      --screen_.cursor_col;
      print(" ");
      --screen_.cursor_col;
    } else if (is_printable(key) && static_cast<int>(entry.size()) < room) {
      entry += static_cast<char>(key);
      put(static_cast<std::uint8_t>(key));
    }
  }
  screen_.cursor_shown = false;
  end_line();
  return entry;
}

float Console::number_input(std::string_view prompt) {
  const int row = screen_.cursor_row;
  const int col = screen_.cursor_col;
  for (;;) {
    const std::optional<float> number = parse_number_entry(line_input(prompt));
    if (number) return *number;
    beep();
    set_cursor(row, col);
    print(std::string(static_cast<std::size_t>(std::max(0, kTextCols - col)), ' '));
    set_cursor(row, col);
  }
}

std::optional<Key> Console::poll_key() {
  for (;;) {
    const std::optional<Key> key = device_.poll_key();
    if (key != kKeyF12) return key;
    save_snapshot();
  }
}

Key Console::wait_key() {
  for (;;) {
    const Key key = device_.wait_key(screen_);
    if (key != kKeyF12) return key;
    save_snapshot();
  }
}

// Without a message line the operator hears that it was taken; without a
// place to keep pictures F12 does nothing.
void Console::save_snapshot() {
  if (snapshots_ == nullptr) return;
  const SnapshotResult result = snapshots_->save(screen_);
  if (device_.shows_messages()) {
    show_message(result.message);
  } else if (result.file) {
    beep();
  }
}

void Console::beep() {
  ++screen_.beeps;
  device_.present(screen_);
}

// A message often names what came from outside (a device, a file, what a
// file held), so it reaches the display with its controls spelt out.
void Console::show_message(std::string_view text) {
  screen_.message = escape_controls(text);
  ++screen_.messages;
  device_.present(screen_);
}

void Console::present() { device_.present(screen_); }

}  // namespace pelm
