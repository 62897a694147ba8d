#include "terminal_graphics/braille.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

TEST(Braille, EmptyAndFullCells) {
  Bitmap bitmap;
  EXPECT_EQ(braille_cell(bitmap, 1, 1), U'\u2800');
  for (int y = 8; y < 16; ++y) {
    for (int x = 16; x < 24; ++x) bitmap.set(x, y);
  }
  EXPECT_EQ(braille_cell(bitmap, 2, 3), U'\u28FF');
  // The neighbours of the full cell stay blank: no pixel leaks across.
  EXPECT_EQ(braille_cell(bitmap, 2, 2), U'\u2800');
  EXPECT_EQ(braille_cell(bitmap, 2, 4), U'\u2800');
  EXPECT_EQ(braille_cell(bitmap, 1, 3), U'\u2800');
  EXPECT_EQ(braille_cell(bitmap, 3, 3), U'\u2800');
}

// One pixel at each corner of each dot's block, in a cell away from the
// origin so that the cell offsets count too.
TEST(Braille, EachPixelRaisesItsOwnDot) {
  struct Case {
    int dx, dy;  // pixel within the cell
    unsigned bit;
  };
  const Case cases[] = {
      {0, 0, 0x01}, {3, 1, 0x01}, {0, 2, 0x02}, {3, 3, 0x02}, {0, 4, 0x04}, {3, 5, 0x04},
      {0, 6, 0x40}, {3, 7, 0x40}, {4, 0, 0x08}, {7, 1, 0x08}, {4, 2, 0x10}, {7, 3, 0x10},
      {4, 4, 0x20}, {7, 5, 0x20}, {4, 6, 0x80}, {7, 7, 0x80},
  };
  const int row = 25, col = 80;  // the bottom right cell: pixels 632..639 x 192..199
  for (const Case& c : cases) {
    Bitmap bitmap;
    bitmap.set((col - 1) * 8 + c.dx, (row - 1) * 8 + c.dy);
    EXPECT_EQ(braille_cell(bitmap, row, col), 0x2800 + c.bit) << "pixel " << c.dx << "," << c.dy;
  }
}

TEST(Braille, DotsCombine) {
  Bitmap bitmap;
  for (int x = 0; x < 8; ++x) bitmap.set(x, 0);  // a line along the top of cell (1, 1)
  bitmap.set(0, 7);
  EXPECT_EQ(braille_cell(bitmap, 1, 1), 0x2800 + (0x01 | 0x08 | 0x40));
}

}  // namespace
}  // namespace pelm
