// The line editor driven by a key script: whatever the keys, it never
// crashes, returns the printable keys typed minus those taken back (as many
// as fit before the last column), keeps the cursor on the entry's row right
// after the entry, and leaves every other cell of the page alone.
//
// Input: start row, start column, a flags byte (bit 0: graphics page, the
// rest a colour), a prompt length, the prompt, then the keys. A byte 0xFF
// and the byte after it make one key from 256 up (an arrow or function key).
// An Enter is added at the end, so every script ends the entry.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "screen/console.h"
#include "fakes/scripted_console_device.h"

namespace pelm {
namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "line editor: %s\n", what);
  std::abort();
}

struct Script {
  int row = 1;
  int col = 1;
  bool graphics = false;
  int color = 7;
  std::string prompt;
  std::vector<Key> keys;
};

constexpr std::size_t kMostKeys = 400;

Script script_from(const std::uint8_t* data, std::size_t size) {
  Script s;
  std::size_t i = 0;
  auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  s.row = 1 + next() % kTextRows;
  s.col = 1 + next() % kTextCols;
  const std::uint8_t flags = next();
  s.graphics = (flags & 1) != 0;
  s.color = (flags >> 1) % 32;
  const std::size_t prompt_length = std::min<std::size_t>(next() % 100, size - i);
  for (std::size_t n = 0; n < prompt_length; ++n) s.prompt += static_cast<char>(next());
  // An entry holds at most 79 characters: a few hundred keys reach every state.
  while (i < size && s.keys.size() < kMostKeys) {
    const std::uint8_t byte = next();
    s.keys.push_back(byte == 0xFF ? 256 + next() : byte);
  }
  s.keys.push_back(kKeyEnter);
  return s;
}

// A page where every cell differs from a blank and from its neighbours, so a
// stray write anywhere shows.
void fill_with_pattern(TextGrid& page) {
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kTextCols; ++c) {
      page.at(r, c) = Cell{static_cast<std::uint8_t>('A' + (r * 7 + c) % 26), static_cast<std::uint8_t>((r + c) % 16),
                           static_cast<std::uint8_t>(r % 8), (r + c) % 5 == 0};
    }
  }
}

// What the entry holds after each key, worked out without the console.
struct EntryModel {
  int start_col = 1;
  std::string entry;
  std::size_t widest = 0;  // the longest the entry has been: cells up to it were written

  void apply(Key key) {
    if (key == kKeyBackspace || key == kKeyDelete) {
      if (!entry.empty()) entry.pop_back();
    } else if (key >= 32 && key <= 126 && start_col + static_cast<int>(entry.size()) < kTextCols) {
      entry += static_cast<char>(key);
      widest = std::max(widest, entry.size());
    }
  }
};

// The page as the editor should leave it: as it was before the typing, but
// for the entry on its row and blanks where a longer entry was taken back.
TextGrid expected_page(const Screen& screen, const TextGrid& before, int entry_row, const EntryModel& m) {
  TextGrid page = before;
  for (std::size_t i = 0; i < m.widest; ++i) {
    const char ch = i < m.entry.size() ? m.entry[i] : ' ';
    page.at(entry_row, m.start_col + static_cast<int>(i)) =
        Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(screen.fg), static_cast<std::uint8_t>(screen.bg),
             screen.blink};
  }
  return page;
}

// The cells only: a page also keeps which of its cells changed since it was
// last shown, which says nothing about what it shows.
bool same_page(const TextGrid& a, const TextGrid& b) { return a == b; }

void require_page(const TextGrid& shown, const TextGrid& expected, int entry_row) {
  if (same_page(shown, expected)) return;
  for (int r = 1; r <= kTextRows; ++r) {
    for (int c = 1; c <= kTextCols; ++c) {
      if (shown.at(r, c) == expected.at(r, c)) continue;
      const Cell& a = shown.at(r, c);
      const Cell& b = expected.at(r, c);
      std::fprintf(stderr, "line editor: cell (%d, %d) is %d/%d/%d/%d, not %d/%d/%d/%d (byte/fg/bg/blink); entry row %d\n", r,
                   c, a.ch, a.fg, a.bg, a.blink ? 1 : 0, b.ch, b.fg, b.bg, b.blink ? 1 : 0, entry_row);
      std::abort();
    }
  }
}

void check_while_typing(const Screen& screen, int entry_row, const TextGrid& before, const EntryModel& m) {
  require(screen.cursor_shown, "the cursor is hidden while typing");
  require(screen.cursor_row == entry_row, "the cursor left the entry's row");
  require(screen.cursor_col == m.start_col + static_cast<int>(m.entry.size()), "the cursor is not after the entry");
  // Column 81 is where a prompt that filled the row leaves it; then nothing fits.
  require(screen.cursor_col >= 1 && (screen.cursor_col <= kTextCols || m.entry.empty()), "the cursor is off the row");
  require_page(screen.page(), expected_page(screen, before, entry_row, m), entry_row);
}

// After Enter the line ends: the cursor goes to the next row, and on the last
// row the page scrolls up by one.
void check_after_enter(const Screen& screen, int entry_row, const TextGrid& before, const EntryModel& m) {
  require(!screen.cursor_shown, "the cursor is still shown after Enter");
  require(screen.cursor_col == 1, "the line was not ended");
  require(screen.cursor_row == std::min(entry_row + 1, kTextRows), "the line end went to the wrong row");
  TextGrid expected = expected_page(screen, before, entry_row, m);
  if (entry_row == kTextRows) expected.scroll_up(screen.blank());
  require_page(screen.page(), expected, entry_row);
}

void run(const Script& s) {
  Screen screen;
  fill_with_pattern(screen.text);
  fill_with_pattern(screen.overlay);
  screen.mode = s.graphics ? ScreenMode::kGraphics : ScreenMode::kText;
  ScriptedConsoleDevice device;
  Console console(screen, device);
  console.set_color(s.color);
  console.set_cursor(s.row, s.col);
  for (Key key : s.keys) device.press(key);

  // Each key wait shows the page first; the first one comes once the prompt
  // is out, and the page as it is then is what the typing must leave alone.
  TextGrid before;
  int entry_row = 0;
  EntryModel model;
  std::size_t keys_taken = 0;
  auto catch_up = [&] {
    for (; keys_taken < static_cast<std::size_t>(device.waits()); ++keys_taken) model.apply(s.keys[keys_taken]);
  };
  device.on_present = [&](const Screen& shown) {
    if (entry_row == 0) {
      before = shown.page();
      entry_row = shown.cursor_row;
      model.start_col = shown.cursor_col;
    }
    catch_up();
    check_while_typing(shown, entry_row, before, model);
  };
  const std::string entry = console.line_input(s.prompt);
  catch_up();

  require(entry == model.entry, "the entry returned is not the keys typed minus those taken back");
  require(s.keys[keys_taken - 1] == kKeyEnter, "the entry ended on a key other than Enter");
  require(device.keys_left() == s.keys.size() - keys_taken, "keys after the Enter were taken");
  check_after_enter(screen, entry_row, before, model);
}

}  // namespace
}  // namespace pelm

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pelm::run(pelm::script_from(data, size));
  return 0;
}
