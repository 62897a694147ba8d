#include "terminal/output.h"

#include <algorithm>

namespace pelm {
namespace {

// Going back a few columns one step at a time is shorter than an absolute
// move when a step is one byte, as a backspace is.
constexpr int kMostStepsBack = 4;

}  // namespace

void append_utf8(std::string& out, char32_t ch) {
  const auto byte = [&](char32_t b) { out += static_cast<char>(b); };
  if (ch < 0x80) {
    byte(ch);
  } else if (ch < 0x800) {
    byte(0xC0 | (ch >> 6));
    byte(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    byte(0xE0 | (ch >> 12));
    byte(0x80 | ((ch >> 6) & 0x3F));
    byte(0x80 | (ch & 0x3F));
  } else {
    byte(0xF0 | (ch >> 18));
    byte(0x80 | ((ch >> 12) & 0x3F));
    byte(0x80 | ((ch >> 6) & 0x3F));
    byte(0x80 | (ch & 0x3F));
  }
}

int utf8_length(char32_t ch) {
  if (ch < 0x80) return 1;
  if (ch < 0x800) return 2;
  return ch < 0x10000 ? 3 : 4;
}

bool TerminalOutput::continues(int row, int col, const Glyph& glyph) const {
  return row == row_ && col == col_ && attributes_ &&
         *attributes_ == Attributes{glyph.fg, glyph.bg, glyph.bold, glyph.blink, glyph.line_drawing, false};
}

void TerminalOutput::set_size(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  forget();
}

void TerminalOutput::move(int row, int col) {
  if (row == row_ && col == col_) return;
  const int back = col_ - col;
  if (row == row_ && back > 0 && back <= kMostStepsBack && codes_.cursor_left.size() == 1) {
    out_.append(static_cast<std::size_t>(back), codes_.cursor_left[0]);
  } else {
    out_ += absolute_move(row, col);
  }
  row_ = row;
  col_ = col;
}

const std::string& TerminalOutput::absolute_move(int row, int col) {
  if (row > kMovesKeptRows || col > kMovesKeptCols) return move_ = codes_.move(row - 1, col - 1);
  std::string& kept = moves_[static_cast<std::size_t>((row - 1) * kMovesKeptCols + (col - 1))];
  if (kept.empty()) kept = codes_.move(row - 1, col - 1);
  return kept;
}

// Bold, blinking and reverse video can only be ended by a reset of
// everything, which takes the colours with it.
void TerminalOutput::set_attributes(const Glyph& glyph) {
  if (!attributes_ || (attributes_->bold && !glyph.bold) || (attributes_->blink && !glyph.blink) ||
      attributes_->reverse) {
    reset();
  }
  Attributes& now = *attributes_;
  if (glyph.bold && !now.bold) out_ += codes_.bold;
  if (glyph.blink && !now.blink) out_ += codes_.blink;
  if (now.fg != glyph.fg) out_ += codes_.foreground[glyph.fg & 15];
  if (now.bg != glyph.bg) out_ += codes_.background[glyph.bg & 7];
  if (glyph.line_drawing != now.line_drawing) {
    out_ += glyph.line_drawing ? codes_.enter_line_drawing : codes_.exit_line_drawing;
  }
  now = Attributes{glyph.fg, glyph.bg, glyph.bold, glyph.blink, glyph.line_drawing, false};
}

// After the terminal's last column the cursor waits to wrap, or has
// wrapped, depending on the terminal.
void TerminalOutput::advance(int col) {
  if (col >= cols_) {
    row_ = col_ = 0;
  } else {
    col_ = col + 1;
  }
}

void TerminalOutput::put(int row, int col, const Glyph& glyph) {
  if (codes_.last_cell_scrolls && row == rows_ && col == cols_) return;
  move(row, col);
  set_attributes(glyph);
  append_utf8(out_, glyph.ch);
  advance(col);
}

void TerminalOutput::set_plain(bool reverse) {
  const Attributes plain{kPlainColour, kPlainColour, false, false, false, reverse};
  if (attributes_ && *attributes_ == plain) return;
  reset();
  out_ += codes_.plain_colours;
  if (reverse) out_ += codes_.reverse;
  attributes_ = plain;
}

void TerminalOutput::text(int row, int col, std::string_view text, bool reverse) {
  if (text.empty()) return;
  set_plain(reverse);
  move(row, col);
  // UTF-8 continuation bytes take no column of their own.
  int columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts_a_column = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_a_column && codes_.last_cell_scrolls && row == rows_ && col + columns >= cols_) break;
    columns += starts_a_column;
    out_ += text[i];
  }
  advance(col + columns - 1);
}

// Where an erase would not keep the plain colours, spaces in them do.
void TerminalOutput::clear_row_from(int row, int col) {
  if (codes_.plain_colours.empty() || codes_.erase_keeps_colours || codes_.clear_to_end_of_row.empty()) {
    set_plain(false);
    move(row, col);
    out_ += codes_.clear_to_end_of_row;
    return;
  }
  text(row, col, std::string(static_cast<std::size_t>(std::max(0, cols_ - col + 1)), ' '));
}

// In the plain colours, which an erase keeps where the terminal does so.
void TerminalOutput::clear_screen() {
  set_plain(false);
  out_ += codes_.clear;
  row_ = col_ = 1;
}

// Not every terminal's reset leaves the alternate character set.
void TerminalOutput::reset() {
  if (!attributes_ || attributes_->line_drawing) out_ += codes_.exit_line_drawing;
  out_ += codes_.normal;
  attributes_ = Attributes{};
}

void TerminalOutput::show_cursor(bool shown) { out_ += shown ? codes_.show_cursor : codes_.hide_cursor; }

void TerminalOutput::bell() { out_ += codes_.bell; }

void TerminalOutput::forget() {
  row_ = col_ = 0;
  attributes_.reset();
}

}  // namespace pelm
