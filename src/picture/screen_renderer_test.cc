#include "picture/screen_renderer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelm {
namespace {

constexpr std::uint8_t kBox = 0xC9;    // ╔
constexpr std::uint8_t kBlock = 0xDB;  // █
constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0};

// A font whose glyphs are easy to check pixel by pixel: the block is all
// lit, the box corner a diagonal (pixel x lit in row y when x == y % 8),
// 'A' lit in its left half, everything else blank.
BitmapFont fixture_font(int height) {
  std::vector<std::uint32_t> rows(256 * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    rows[kBlock * height + y] = 0xFF;
    rows[kBox * height + y] = 0x80U >> (y % 8);
    rows['A' * height + y] = 0xF0;
  }
  return BitmapFont(8, height, rows);
}

// The colour each pixel of a text cell should have, from the glyph shapes above.
Rgb expected_text_pixel(const Cell& cell, int x, int y) {
  bool lit = false;
  if (cell.ch == kBlock) lit = true;
  if (cell.ch == kBox) lit = x == y % 8;
  if (cell.ch == 'A') lit = x < 4;
  return lit ? kVgaPalette[cell.fg] : kVgaPalette[cell.bg];
}

// Compares the 8 x 16 pixels of the cell at (row, col); reports the first miss.
::testing::AssertionResult text_cell_is(const Image& image, int row, int col, const Cell& cell) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Rgb got = image.get((col - 1) * 8 + x, (row - 1) * 16 + y);
      const Rgb want = expected_text_pixel(cell, x, y);
      if (!(got == want)) {
        return ::testing::AssertionFailure() << "cell (" << row << ", " << col << ") pixel (" << x << ", " << y
                                             << "): " << int(got.r) << ' ' << int(got.g) << ' ' << int(got.b);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class TextPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_.fill(Cell{' ', 7, 0, false});
    page_.at(1, 1) = kCorner;
    page_.at(1, 80) = kYellowBlock;
    page_.at(25, 1) = kLetter;
    page_.at(25, 80) = kBlinking;
    page_.at(13, 40) = Cell{' ', 15, 6, false};  // a blank of another background
  }

  static constexpr Cell kCorner{kBox, 14, 1, false};
  static constexpr Cell kYellowBlock{kBlock, 14, 0, false};
  static constexpr Cell kLetter{'A', 15, 4, false};
  static constexpr Cell kBlinking{kBlock, 12, 2, true};
  BitmapFont font_ = fixture_font(16);
  TextGrid page_;
};

TEST_F(TextPageTest, EachCellShowsItsGlyphInItsColours) {
  const Image image = render_text_page(page_, font_);
  ASSERT_EQ(image.width(), 640);
  ASSERT_EQ(image.height(), 400);
  EXPECT_TRUE(text_cell_is(image, 1, 1, kCorner));
  EXPECT_TRUE(text_cell_is(image, 1, 80, kYellowBlock));
  EXPECT_TRUE(text_cell_is(image, 25, 1, kLetter));
  EXPECT_TRUE(text_cell_is(image, 25, 80, kBlinking));
  EXPECT_TRUE(text_cell_is(image, 13, 40, page_.at(13, 40)));
  EXPECT_TRUE(text_cell_is(image, 2, 2, page_.at(2, 2)));
  // The palette's own numbers: yellow, blue, brown, light red.
  EXPECT_EQ(image.get(639, 0), (Rgb{255, 255, 85}));
  EXPECT_EQ(image.get(1, 0), (Rgb{0, 0, 170}));
  EXPECT_EQ(image.get(39 * 8, 12 * 16), (Rgb{170, 85, 0}));
  EXPECT_EQ(image.get(639, 399), (Rgb{255, 85, 85}));
}

TEST_F(TextPageTest, BlinkingCellsHideTheirGlyphInTheOffPhase) {
  const Image on = render_text_page(page_, font_, true);
  Image off = render_text_page(page_, font_, false);
  EXPECT_TRUE(text_cell_is(off, 25, 80, Cell{' ', 12, 2, false}));
  // Nothing else changes: painting the blinking cell back makes them equal.
  for (int y = 24 * 16; y < 400; ++y) {
    for (int x = 79 * 8; x < 640; ++x) off.set(x, y, on.get(x, y));
  }
  EXPECT_EQ(off, on);
}

TEST(GraphicsPage, RowsShowTwiceWithTextCellsOverThePicture) {
  Bitmap bitmap;
  bitmap.set(0, 0);
  bitmap.set(639, 199);
  bitmap.set(100, 57);
  bitmap.set(20, 9);    // under the overlay's space: hidden
  bitmap.set(16, 100);  // under a column of the corner glyph that is dark in that row
  TextGrid overlay;
  overlay.fill(Cell{Screen::kNoText});
  overlay.at(2, 3) = Cell{' '};
  overlay.at(13, 3) = Cell{kBox};
  overlay.at(25, 1) = Cell{kBlock};
  const Image image = render_graphics_page(bitmap, overlay, fixture_font(8));
  ASSERT_EQ(image.width(), 640);
  ASSERT_EQ(image.height(), 400);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Rgb top = image.get(x, 2 * y);
      ASSERT_EQ(top, image.get(x, 2 * y + 1)) << x << ", " << y;
      const int row = y / 8 + 1, col = x / 8 + 1;
      const std::uint8_t ch = overlay.at(row, col).ch;
      bool lit = bitmap.get(x, y);
      if (ch == kBlock) lit = true;
      if (ch == kBox) lit = x % 8 == y % 8;
      if (ch == ' ') lit = false;
      ASSERT_EQ(top, lit ? kWhite : kBlack) << x << ", " << y;
    }
  }
  EXPECT_EQ(image.get(100, 114), kWhite);
  EXPECT_EQ(image.get(20, 18), kBlack);
  EXPECT_EQ(image.get(16, 200), kBlack);
  EXPECT_EQ(image.get(20, 201), kWhite) << "row 100 of the box corner lights its pixel 4";
  EXPECT_EQ(image.get(7, 399), kWhite);
}

TEST(RenderScreen, DrawsThePageOfTheMode) {
  const Fonts fonts{fixture_font(16), fixture_font(8)};
  Screen screen;
  screen.text.fill(Cell{kBlock, 2, 0, false});
  screen.bitmap.set(5, 5);
  screen.overlay.at(1, 1) = Cell{'A'};
  EXPECT_EQ(render_screen(screen, fonts), render_text_page(screen.text, fonts.text));
  screen.text.at(1, 1).blink = true;
  EXPECT_EQ(render_screen(screen, fonts, false), render_text_page(screen.text, fonts.text, false));
  screen.mode = ScreenMode::kGraphics;
  EXPECT_EQ(render_screen(screen, fonts), render_graphics_page(screen.bitmap, screen.overlay, fonts.graphics));
}

TEST(RenderScreen, RefusesFontsOfTheWrongSize) {
  const BitmapFont font8x8 = fixture_font(8), font8x16 = fixture_font(16);
  EXPECT_THROW(render_text_page(TextGrid{}, font8x8), std::invalid_argument);
  EXPECT_THROW(render_graphics_page(Bitmap{}, TextGrid{}, font8x16), std::invalid_argument);
}

TEST(ScaleImage, EachPixelBecomesASquare) {
  Image small(2, 1);
  small.set(0, 0, Rgb{1, 2, 3});
  small.set(1, 0, Rgb{4, 5, 6});
  const Image big = scale_image(small, 3);
  ASSERT_EQ(big.width(), 6);
  ASSERT_EQ(big.height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(big.get(x, y), small.get(x / 3, 0)) << x << ", " << y;
  }
  EXPECT_EQ(scale_image(small, 1), small);
  EXPECT_THROW(scale_image(small, 0), std::invalid_argument);
}

}  // namespace
}  // namespace pelm
