/*
 * Checks the composed window frame against a made-up font and a nearly blank screen, simple enough
 * for the expected colours to be worked out by hand. The page's part is compared with what
 * render_screen() gives for the same screen, while the bar and the cursor are checked at computed
 * pixels. The tests of has_blinking() and same_window_frame() draw nothing and look only at the
 * answer for a changed screen. GoogleTest builds a fresh fixture for each test, so changes to the
 * screen do not carry over.
 */
#include "window/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "terminal/colours.h"
#include "window/layout.h"

namespace pelm {
namespace {

constexpr std::uint8_t kBlock = 0xDB;

// Glyphs easy to check: the block all lit, 'A' lit in its left half,
// everything else blank.
BitmapFont fixture_font(int height) {
  std::vector<std::uint32_t> rows(256 * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    // Rows lie glyph after glyph, so line y of a glyph is at code * height + y: in the 16-line
    // font 'A' (65) starts at 1040.
    rows[kBlock * height + y] = 0xFF;
    rows['A' * height + y] = 0xF0;
  }
  return BitmapFont(8, height, rows);
}

class WindowFrameTest : public ::testing::Test {
 protected:
  WindowFrameTest() {
    screen_.text.fill(Cell{' ', 7, 0, false});
    // The two marked cells sit in opposite corners: 'A' in colour 14 on 1, and a blinking block in
    // 12 on 2. The block is the only cell that blinks, which WhatBlinks relies on.
    screen_.text.at(1, 1) = Cell{'A', 14, 1, false};
    screen_.text.at(25, 80) = Cell{kBlock, 12, 2, true};
  }
  // The top 640 x 400 of the frame, to compare with the page alone.
  static Image page_part(const Image& frame) {
    // Rows are stored from the top down at the page's own width, so the page is simply the first
    // 640 x 400 x 3 = 768000 bytes.
    std::vector<std::uint8_t> rgb(frame.rgb().begin(), frame.rgb().begin() + kPictureWidth * kPictureHeight * 3);
    return Image(kPictureWidth, kPictureHeight, std::move(rgb));
  }
  // The colour at pixel `x`, `y` of a bar cell. Columns count from 1, so column 2, the first after
  // the margin, starts at pixel 8.
  Rgb bar_pixel(const Image& frame, int col, int x, int y) const {
    return frame.get((col - 1) * 8 + x, kPictureHeight + y);
  }

  Fonts fonts_{fixture_font(16), fixture_font(8)};
  Screen screen_;
};

TEST_F(WindowFrameTest, ThePageAsTheRendererDrawsItAboveTheBar) {
  for (const ScreenMode mode : {ScreenMode::kText, ScreenMode::kGraphics}) {
    screen_.mode = mode;
    // Set in both passes, though only the graphics page shows the bitmap and the overlay; the text
    // pass runs with them hidden.
    screen_.bitmap.set(5, 7);
    screen_.overlay.at(3, 3).ch = 'A';
    for (const bool visible : {true, false}) {
      const Image frame = render_window_frame(screen_, fonts_, visible);
      ASSERT_EQ(frame.width(), kWindowBaseWidth);
      ASSERT_EQ(frame.height(), kWindowBaseHeight);
      EXPECT_EQ(page_part(frame), render_screen(screen_, fonts_, visible));
      // Without a message the bar is all its paper.
      for (int y = 0; y < kMessageBarHeight; ++y) {
        for (int x = 0; x < kWindowBaseWidth; ++x) {
          ASSERT_EQ(frame.get(x, kPictureHeight + y), kVgaPalette[kMessageBarPaper]) << x << ", " << y;
        }
      }
    }
  }
}

TEST_F(WindowFrameTest, TheMessageLineInTheBarAfterAColumnOfMargin) {
  screen_.message = "AA";
  const Image frame = render_window_frame(screen_, fonts_, true);
  const Rgb ink = kVgaPalette[kMessageBarInk], paper = kVgaPalette[kMessageBarPaper];
  for (int y = 0; y < kMessageBarHeight; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(bar_pixel(frame, 1, x, y), paper);
      // 'A' is lit in its left four pixels only, so both ink and paper are checked inside the
      // cell.
      EXPECT_EQ(bar_pixel(frame, 2, x, y), x < 4 ? ink : paper) << x << ", " << y;
      EXPECT_EQ(bar_pixel(frame, 3, x, y), x < 4 ? ink : paper) << x << ", " << y;
      EXPECT_EQ(bar_pixel(frame, 4, x, y), paper);
    }
  }
  EXPECT_EQ(page_part(frame), render_screen(screen_, fonts_, true));  // the page is not touched
}

TEST_F(WindowFrameTest, ALongMessageIsCutAtTheRightEdge) {
  // 79 characters and the margin column fill the 80 columns exactly, so the last 'A' starts at
  // pixel 79 * 8 = 632.
  screen_.message = std::string(79, 'A');
  const Image fits = render_window_frame(screen_, fonts_, true);
  EXPECT_EQ(bar_pixel(fits, 80, 0, 5), kVgaPalette[kMessageBarInk]);
  screen_.message = std::string(200, 'A');
  // The whole frame has to match, so the 121 characters cut off leave no trace in the page or on
  // the next row.
  EXPECT_EQ(render_window_frame(screen_, fonts_, true), fits);
}

TEST_F(WindowFrameTest, TheCursorOnItsCellInTheCellsColour) {
  screen_.cursor_shown = true;
  screen_.cursor_row = 1;
  screen_.cursor_col = 1;
  for (const bool visible : {true, false}) {
    const Image shown = render_window_frame(screen_, fonts_, visible);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool cursor = y >= kCursorFirstLine && y <= kCursorLastLine;
        const Rgb glyph = x < 4 ? kVgaPalette[14] : kVgaPalette[1];
        EXPECT_EQ(shown.get(x, y), cursor ? kVgaPalette[14] : glyph) << x << ", " << y << " " << visible;
      }
    }
  }

  // Waiting past column 80, it shows in column 80 of its row.
  screen_.cursor_row = 25;
  screen_.cursor_col = 81;
  const Image at_end = render_window_frame(screen_, fonts_, true);
  // Cell (25, 80) starts at x 632, y 384, so its first cursor line is y 398.
  EXPECT_EQ(at_end.get(79 * 8, 24 * 16 + kCursorFirstLine), kVgaPalette[12]);
  EXPECT_EQ(at_end.get(79 * 8, 24 * 16 + kCursorFirstLine - 1), kVgaPalette[12]);  // the block under it
  EXPECT_EQ(at_end.get(0, kCursorFirstLine), kVgaPalette[14]);                     // the glyph's own 'A'
  // Pixel 7 is in the unlit half of 'A', so paper here shows that the cursor has left the first
  // cell.
  EXPECT_EQ(at_end.get(7, kCursorFirstLine), kVgaPalette[1]);

  // Not on the graphics page, nor while nobody types.
  screen_.mode = ScreenMode::kGraphics;
  EXPECT_EQ(page_part(render_window_frame(screen_, fonts_, true)), render_screen(screen_, fonts_, true));
  screen_.mode = ScreenMode::kText;
  screen_.cursor_shown = false;
  EXPECT_EQ(page_part(render_window_frame(screen_, fonts_, true)), render_screen(screen_, fonts_, true));
}

TEST_F(WindowFrameTest, WhatBlinks) {
  EXPECT_TRUE(has_blinking(screen_));  // the blinking block
  screen_.mode = ScreenMode::kGraphics;
  EXPECT_FALSE(has_blinking(screen_));  // the text page is not on show
  screen_.mode = ScreenMode::kText;
  screen_.text.at(25, 80).blink = false;
  EXPECT_FALSE(has_blinking(screen_));
  screen_.cursor_shown = true;
  EXPECT_FALSE(has_blinking(screen_));  // the cursor stays on
}

TEST_F(WindowFrameTest, SameFrameOnlyWhereNothingDrawnDiffers) {
  struct Case {
    const char* change;
    std::function<void(Screen&)> make;
    bool same;
  };
  const Case cases[] = {
      {"nothing", [](Screen&) {}, true},
      {"a text cell", [](Screen& s) { s.text.at(3, 4).ch = 'A'; }, false},
      {"a cell's blink", [](Screen& s) { s.text.at(3, 4).blink = true; }, false},
      {"the mode", [](Screen& s) { s.mode = ScreenMode::kGraphics; }, false},
      {"the message", [](Screen& s) { s.message = "x"; }, false},
      {"the cursor shown", [](Screen& s) { s.cursor_shown = true; }, false},
      {"a hidden cursor's place", [](Screen& s) { s.cursor_col = 9; }, true},
      {"the colours in force", [](Screen& s) { s.fg = 3, s.bg = 2, s.blink = true, s.border = 4; }, true},
      {"beeps and messages counted", [](Screen& s) { ++s.beeps, ++s.messages; }, true},
      {"the hidden graphics page", [](Screen& s) { s.bitmap.set(1, 1), s.overlay.at(1, 1).ch = 'A'; }, true},
  };
  // Each case starts again from the fixture's text screen, so the changes do not add up.
  for (const Case& c : cases) {
    Screen changed = screen_;
    c.make(changed);
    EXPECT_EQ(same_window_frame(screen_, changed), c.same) << c.change;
  }
  // On the graphics page the text page is hidden, and a shown cursor too.
  Screen graphics = screen_;
  // Outside text mode cursor_on_show() is false for both screens and the text cells are not
  // compared, so neither change below counts.
  graphics.mode = ScreenMode::kGraphics;
  Screen changed = graphics;
  changed.text.at(1, 1).ch = 'Z';
  changed.cursor_shown = true;
  EXPECT_TRUE(same_window_frame(graphics, changed));
  changed.bitmap.set(639, 199);
  EXPECT_FALSE(same_window_frame(graphics, changed));
  changed = graphics;
  changed.overlay.at(25, 80).ch = 'A';
  EXPECT_FALSE(same_window_frame(graphics, changed));
  // A shown cursor that moves.
  Screen typing = screen_;
  // The cursor's place is left at Screen's default, so this case needs that to be on the page and
  // in a column other than 2.
  typing.cursor_shown = true;
  changed = typing;
  changed.cursor_col = 2;
  EXPECT_FALSE(same_window_frame(typing, changed));
}

}  // namespace
}  // namespace pelm
