#include "terminal_graphics/braille.h"

namespace pelm {
namespace {

constexpr char32_t kBrailleBlank = 0x2800;
constexpr int kCellSize = 8;
constexpr int kDotWidth = 4;
constexpr int kDotHeight = 2;

// Bit of the dot in column 0..1, row 0..3, in the braille block's own order:
// dots 1-2-3 down the left, 4-5-6 down the right, then 7 and 8 below them.
constexpr unsigned kDotBits[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

bool any_set(const Bitmap& bitmap, int x0, int y0) {
  for (int y = y0; y < y0 + kDotHeight; ++y) {
    for (int x = x0; x < x0 + kDotWidth; ++x) {
      if (bitmap.get(x, y)) return true;
    }
  }
  return false;
}

}  // namespace

char32_t braille_cell(const Bitmap& bitmap, int row, int col) {
  const int left = (col - 1) * kCellSize;
  const int top = (row - 1) * kCellSize;
  unsigned bits = 0;
  for (int dot_col = 0; dot_col < 2; ++dot_col) {
    for (int dot_row = 0; dot_row < 4; ++dot_row) {
      if (any_set(bitmap, left + dot_col * kDotWidth, top + dot_row * kDotHeight)) bits |= kDotBits[dot_col][dot_row];
    }
  }
  return kBrailleBlank + bits;
}

}  // namespace pelm
