#pragma once

#include <array>
#include <bitset>
#include <cstddef>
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

// The columns of one row that may have changed, first to last (from 1);
// none when first > last.
struct ColumnSpan {
  int first = 1;
  int last = kTextCols;
  bool empty() const { return first > last; }
  bool operator==(const ColumnSpan&) const = default;
};

// Which cells of a page may have changed since a presenter last drew it,
// as one span of columns per row. A page starts with every cell changed, so
// that a new page is drawn in full. Marks are never lost but may overstate:
// a presenter still compares what it draws with what it shows.
class ChangedCells {
 public:
  ChangedCells() { mark_all(); }
  void mark(int row, int col) {
    ColumnSpan& span = spans_[static_cast<std::size_t>(row - 1)];
    if (col < span.first) span.first = col;
    if (col > span.last) span.last = col;
  }
  void mark_all() { spans_.fill(ColumnSpan{}); }
  void forget() { spans_.fill(ColumnSpan{kTextCols + 1, 0}); }
  ColumnSpan row(int row) const { return spans_[static_cast<std::size_t>(row - 1)]; }

 private:
  std::array<ColumnSpan, kTextRows> spans_;
};

// 25 x 80 character cells, addressed (row, column) from 1.
//
// The page keeps track of the cells that changed, for the presenter that
// draws it. That bookkeeping is no part of the page's value: == compares
// the cells only, a copy counts as changed everywhere (it is new to any
// presenter), and the presenter forgets the marks through a const page.
// A reference from the writable at() is for a change made there and then.
class TextGrid {
 public:
  TextGrid() = default;
  TextGrid(const TextGrid& other) : cells_(other.cells_) {}
  TextGrid& operator=(const TextGrid& other) {
    cells_ = other.cells_;
    changes_.mark_all();
    return *this;
  }

  Cell& at(int row, int col) {
    changes_.mark(row, col);
    return cells_[index(row, col)];
  }
  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
  void fill(const Cell& blank) {
    cells_.fill(blank);
    changes_.mark_all();
  }
  void scroll_up(const Cell& blank);
  // The bytes of one row, 80 of them.
  std::string row_bytes(int row) const;
  bool operator==(const TextGrid& other) const { return cells_ == other.cells_; }

  // For the presenter: the columns of `row` changed since it last forgot.
  ColumnSpan changed_columns(int row) const { return changes_.row(row); }
  void forget_changes() const { changes_.forget(); }

 private:
  static int index(int row, int col) { return (row - 1) * kTextCols + (col - 1); }
  std::array<Cell, kTextRows * kTextCols> cells_{};
  mutable ChangedCells changes_;
};

// 640 x 200 pixels, two colours, (0, 0) at the top left. Its changes are
// kept by text cell, 8 x 8 pixels each, as the presenters draw it; they are
// as much outside its value as a TextGrid's.
class Bitmap {
 public:
  static constexpr int kCellWidth = kGraphicsWidth / kTextCols;
  static constexpr int kCellHeight = kGraphicsHeight / kTextRows;

  Bitmap() = default;
  Bitmap(const Bitmap& other) : bits_(other.bits_) {}
  Bitmap& operator=(const Bitmap& other) {
    bits_ = other.bits_;
    changes_.mark_all();
    return *this;
  }

  static bool contains(int x, int y) { return x >= 0 && x < kGraphicsWidth && y >= 0 && y < kGraphicsHeight; }
  bool get(int x, int y) const { return contains(x, y) && bits_[index(x, y)]; }
  void set(int x, int y, bool on = true) {
    if (!contains(x, y)) return;
    bits_[index(x, y)] = on;
    changes_.mark(y / kCellHeight + 1, x / kCellWidth + 1);
  }
  void clear() {
    bits_.reset();
    changes_.mark_all();
  }
  std::size_t lit() const { return bits_.count(); }
  bool operator==(const Bitmap& other) const { return bits_ == other.bits_; }

  // For the presenter: the text cells of `row` whose pixels changed.
  ColumnSpan changed_columns(int row) const { return changes_.row(row); }
  void forget_changes() const { changes_.forget(); }

 private:
  static std::size_t index(int x, int y) { return static_cast<std::size_t>(y) * kGraphicsWidth + x; }
  std::bitset<kGraphicsWidth * kGraphicsHeight> bits_;
  mutable ChangedCells changes_;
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
