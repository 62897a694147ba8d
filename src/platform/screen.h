#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace pelm {

// The screen is a model: the program writes to it, tests read it and
// presenters (terminal, window, picture) only draw it.

inline constexpr int kTextRows = 25;
inline constexpr int kTextCols = 80;
inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 200;

struct Cell {
  std::uint8_t ch = ' ';  // code page 437
  std::uint8_t fg = 7;    // 0..15
  std::uint8_t bg = 0;    // 0..7
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

// 25 x 80 character cells, addressed (row, column) from 1.
class TextGrid {
 public:
  Cell& at(int row, int col) { return cells_[index(row, col)]; }
  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
  void fill(const Cell& blank) { cells_.fill(blank); }
  void scroll_up(const Cell& blank);
  // The bytes of one row, 80 of them.
  std::string row_bytes(int row) const;
  bool operator==(const TextGrid&) const = default;

 private:
  static int index(int row, int col) { return (row - 1) * kTextCols + (col - 1); }
  std::array<Cell, kTextRows * kTextCols> cells_{};
};

// 640 x 200 pixels, two colours, (0, 0) at the top left.
class Bitmap {
 public:
  static bool contains(int x, int y) { return x >= 0 && x < kGraphicsWidth && y >= 0 && y < kGraphicsHeight; }
  bool get(int x, int y) const { return contains(x, y) && bits_[index(x, y)]; }
  void set(int x, int y, bool on = true) {
    if (contains(x, y)) bits_[index(x, y)] = on;
  }
  void clear() { bits_.reset(); }
  std::size_t lit() const { return bits_.count(); }
  bool operator==(const Bitmap&) const = default;

 private:
  static std::size_t index(int x, int y) { return static_cast<std::size_t>(y) * kGraphicsWidth + x; }
  std::bitset<kGraphicsWidth * kGraphicsHeight> bits_;
};

enum class ScreenMode { kText, kGraphics };

struct Screen {
  // An overlay cell that holds this shows the picture under it; any other
  // byte, a printed space too, shows as text.
  static constexpr std::uint8_t kNoText = 0;

  Screen() { overlay.fill(Cell{kNoText}); }

  ScreenMode mode = ScreenMode::kText;
  TextGrid text;     // the 80 x 25 text page
  Bitmap bitmap;     // the 640 x 200 graphics page
  TextGrid overlay;  // text printed while in graphics mode, one 8 x 8 cell each
  int cursor_row = 1;
  int cursor_col = 1;  // 81 after a character in column 80: the next one wraps
  bool cursor_shown = false;  // while the operator types a line
  int fg = 7;          // 0..15
  bool blink = false;
  int bg = 0;          // 0..7
  int border = 0;      // 0..15
  unsigned long beeps = 0;  // beeps so far; a presenter rings for each new one

  // The message line: plain words about what happened and what to do,
  // shown outside the 80 x 25 screen (a row below it, or a bar). It is no
  // part of the pages, so nothing a screen shows depends on it. Empty when
  // there is nothing to say; `messages` counts every message set, so a
  // presenter can tell a new one from the same text said again.
  std::string message;
  unsigned long messages = 0;

  TextGrid& page() { return mode == ScreenMode::kText ? text : overlay; }
  const TextGrid& page() const { return mode == ScreenMode::kText ? text : overlay; }
  Cell blank() const { return Cell{' ', static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg), false}; }
};

}  // namespace pelm
