/*
 * Checks the pen, the line drawing and the switch between text and graphics mode against worked
 * numbers. The pen tests compare exact and rounded positions and count lit pixels to tell blank
 * moves from drawn ones. The line tests call draw_line directly, with ends on the page, far off it
 * and at infinity. Where a Console takes part, it shares one Screen with the Graphics, so the mode
 * the Graphics sets decides which page the text lands on.
 */
#include "screen/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fakes/scripted_console_device.h"
#include "screen/console.h"

namespace pelm {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Pixel {
  int x, y;
  bool operator==(const Pixel&) const = default;
};

// Lists the pixels row by row and left to right, so an expected list must be in that order: by y
// first, then by x.
std::vector<Pixel> lit_pixels(const Bitmap& bitmap) {
  std::vector<Pixel> pixels;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (bitmap.get(x, y)) pixels.push_back({x, y});
    }
  }
  return pixels;
}

TEST(Pen, UpMovesAtTheReliefAnglesFollowTheClosedForm) {
  // (-n sin a, -n cos a), with sin 64 = .8987940463 and cos 64 = .4383711468.
  struct Case {
    double angle, length, dx, dy;
  };
  const Case cases[] = {
      {0, 20, 0, -20},
      {64, 9, -8.0891464, -3.9453403},
      {116, 11, -9.8867345, 4.8220826},
      {180, 20, 0, 20},
      {296, 11, 9.8867345, -4.8220826},
      {64, -9, 8.0891464, 3.9453403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Bitmap bitmap;
    Pen pen(bitmap);
    pen.turn_to(c.angle);
    pen.up(c.length, Draw::kBlank);
    EXPECT_NEAR(pen.exact_x(), 320 + c.dx, 1e-6);
    EXPECT_NEAR(pen.exact_y(), 100 + c.dy, 1e-6);
    EXPECT_EQ(pen.x(), std::round(320 + c.dx));
    EXPECT_EQ(pen.y(), std::round(100 + c.dy));
    EXPECT_EQ(pen.angle(), c.angle);
    EXPECT_EQ(bitmap.lit(), 0U);
  }
}

TEST(Pen, KeepsItsExactPositionAcrossManySmallSteps) {
  Bitmap bitmap;
  Pen pen(bitmap);
  pen.diagonal(65, Draw::kBlank);
  EXPECT_EQ(pen.exact_x(), 385);
  EXPECT_EQ(pen.exact_y(), 165);
  // 18 row steps: (385, 165) + 18 (-9 sin 64, -9 cos 64) = (239.395, 93.984).
  pen.turn_to(64);
  // Rounding after each step would show here: steps of (-8.089, -3.945) would become (-8, -4) and
  // end at (241, 93) instead of (239, 94).
  for (int i = 0; i < 18; ++i) pen.up(9, Draw::kBlank);
  EXPECT_NEAR(pen.exact_x(), 239.39536, 1e-4);
  EXPECT_NEAR(pen.exact_y(), 93.98387, 1e-4);
  EXPECT_EQ(pen.x(), 239);
  EXPECT_EQ(pen.y(), 94);
  // Straight strokes up and back down return exactly, fractions included.
  pen.turn_to(0);
  pen.up(12.75, Draw::kLine);
  pen.turn_to(180);
  pen.up(12.75, Draw::kBlank);
  EXPECT_NEAR(pen.exact_y(), 93.98387, 1e-4);
}

TEST(Pen, DrawsOnlyTheMovesThatAreNotBlank) {
  Bitmap bitmap;
  Pen pen(bitmap);
  pen.move_to(10, 10, Draw::kBlank);
  EXPECT_EQ(bitmap.lit(), 0U);
  pen.move_to(13, 10, Draw::kLine);
  EXPECT_EQ(lit_pixels(bitmap), (std::vector<Pixel>{{10, 10}, {11, 10}, {12, 10}, {13, 10}}));
  pen.turn_to(0);
  pen.up(2, Draw::kLine);
  EXPECT_EQ(bitmap.lit(), 6U);  // (13, 9) and (13, 8)
  EXPECT_TRUE(bitmap.get(13, 8));
}

TEST(Pen, ResetReturnsToTheCentreWithAngleZero) {
  Bitmap bitmap;
  Pen pen(bitmap);
  pen.turn_to(180);
  pen.move_to(3.7, 4.2, Draw::kBlank);
  pen.reset();
  EXPECT_EQ(pen.exact_x(), 320);
  EXPECT_EQ(pen.exact_y(), 100);
  EXPECT_EQ(pen.angle(), 0);
}

TEST(Pen, MovesThatGoNowhereAreDropped) {
  for (const double wild : {kInf, -kInf, kNaN}) {
    Bitmap bitmap;
    Pen pen(bitmap);
    // At angle 0 an infinite length times a sine of 0 gives NaN for x, so move_to drops the move
    // before it draws or stores anything.
    pen.up(wild, Draw::kLine);
    pen.move_to(wild, 5, Draw::kLine);
    pen.turn_to(wild);
    // fmod of an infinite or NaN angle is NaN, which matches no quarter turn, so the sine, the
    // cosine and the target become NaN too. The angle itself is kept; only the move is dropped.
    pen.up(10, Draw::kLine);
    EXPECT_EQ(pen.exact_x(), 320);
    EXPECT_EQ(pen.exact_y(), 100);
    EXPECT_EQ(bitmap.lit(), 0U);
  }
}

TEST(Line, RunsBetweenTheNearestPixelsOfItsEnds) {
  Bitmap bitmap;
  // 10.4 rounds to 10 and 20.5 to 21. Both ends fall on one pixel, which sweep plots directly, as
  // interpolating over a length of 0 would divide 0 by 0.
  draw_line(bitmap, 10.4, 20.5, 10.4, 20.5);
  EXPECT_EQ(lit_pixels(bitmap), (std::vector<Pixel>{{10, 21}}));

  Bitmap slope;
  draw_line(slope, 0.3, 0.2, 3.6, 1.6);  // (0, 0) to (4, 2)
  // The line falls half a row per column: y is 0.5 at x = 1 and 1.5 at x = 3, and halves round up,
  // to 1 and 2.
  EXPECT_EQ(lit_pixels(slope), (std::vector<Pixel>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
}

TEST(Line, IsTheSameDrawnEitherWay) {
  // The third line is taller than wide and is walked along y, the others along x. In the second x
  // falls, so the forward call is the one that swaps its ends.
  const double ends[][4] = {{3, 7, 250, 190}, {600, 2, 17, 199}, {5, 5, 6, 150}, {0, 0, 639, 199}, {100, 50, 101, 51}};
  for (const auto& e : ends) {
    Bitmap forth, back;
    draw_line(forth, e[0], e[1], e[2], e[3]);
    draw_line(back, e[2], e[3], e[0], e[1]);
    EXPECT_EQ(forth, back);
    EXPECT_TRUE(forth.get(static_cast<int>(e[0]), static_cast<int>(e[1])));
    EXPECT_TRUE(forth.get(static_cast<int>(e[2]), static_cast<int>(e[3])));
  }
}

TEST(Line, IsClippedToThePage) {
  struct Case {
    const char* name;
    double x0, y0, x1, y1;
    std::size_t lit;
  };
  // The lift runs from y = 60 to -195 and lights rows 0 to 60, which makes 61; the line from x =
  // 600 lights columns 600 to 639, which makes 40. With both ends at infinity the interpolation
  // divides infinity by infinity, and the NaN fails the range check at every column.
  const Case cases[] = {
      {"up off the top", 10, 50, 10, -1e30, 51},
      {"right off the side", 600, 20, 1e30, 20, 40},
      {"from far up-left", -1e9, -1e9, 100, 100, 101},
      {"to infinity", 10, 50, 10, -kInf, 51},
      {"a lift of 255", 300, 60, 300, 60 - 255, 61},
      {"across the whole page", -5000, 100, 5000, 100, 640},
      {"wholly above", 0, -10, 639, -1, 0},
      {"wholly left", -1e30, 0, -1, 199, 0},
      {"both ends at infinity", -kInf, -kInf, kInf, kInf, 0},
      {"a NaN end", 10, 10, kNaN, 20, 0},
      {"another NaN end", kNaN, kNaN, 10, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap;
    draw_line(bitmap, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(bitmap.lit(), c.lit);
  }
  Bitmap diagonal;
  draw_line(diagonal, -1e9, -1e9, 100, 100);
  for (int k = 0; k <= 100; ++k) EXPECT_TRUE(diagonal.get(k, k)) << k;
}

TEST(Graphics, TextModeComesBackAsItWasLeft) {
  Screen screen;
  ScriptedConsoleDevice keys;
  Console console(screen, keys);
  Graphics graphics(screen);
  console.print_at(5, 20, "menu");
  console.set_cursor(19, 35);

  graphics.enter_graphics_mode();
  EXPECT_TRUE(graphics.in_graphics_mode());
  EXPECT_EQ(screen.cursor_row, 1);
  EXPECT_EQ(screen.cursor_col, 1);
  console.print("PRESS");
  graphics.pen().move_to(0, 0, Draw::kLine);
  EXPECT_EQ(screen.overlay.row_bytes(1).substr(0, 5), "PRESS");
  EXPECT_EQ(screen.text.row_bytes(1), std::string(80, ' '));

  graphics.enter_text_mode();
  EXPECT_FALSE(graphics.in_graphics_mode());
  EXPECT_EQ(screen.text.row_bytes(5).substr(19, 4), "menu");
  EXPECT_EQ(screen.cursor_row, 19);
  EXPECT_EQ(screen.cursor_col, 35);
}

TEST(Graphics, ClearBlanksThePageAndSendsPenAndCursorHome) {
  Screen screen;
  ScriptedConsoleDevice keys;
  Console console(screen, keys);
  Graphics graphics(screen);
  graphics.enter_graphics_mode();
  graphics.pen().turn_to(180);
  graphics.pen().move_to(5, 5, Draw::kLine);
  console.print_at(12, 40, "text");

  graphics.clear();
  EXPECT_EQ(screen.bitmap.lit(), 0U);
  // The overlay is filled with byte 0 and not with spaces, because a space counts as text and
  // would hide the picture under it.
  EXPECT_EQ(screen.overlay.row_bytes(12), std::string(80, static_cast<char>(Screen::kNoText)));
  EXPECT_EQ(graphics.pen().exact_x(), 320);
  EXPECT_EQ(graphics.pen().exact_y(), 100);
  EXPECT_EQ(graphics.pen().angle(), 0);
  EXPECT_EQ(screen.cursor_row, 1);
  EXPECT_EQ(screen.cursor_col, 1);
}

TEST(Graphics, EnteringGraphicsModeStartsOnABlankPage) {
  Screen screen;
  Graphics graphics(screen);
  graphics.enter_graphics_mode();
  graphics.pen().move_to(0, 0, Draw::kLine);
  // Leaving first matters: enter_graphics_mode returns at once when the mode is already on, and
  // would clear nothing.
  graphics.enter_text_mode();
  graphics.enter_graphics_mode();
  EXPECT_EQ(screen.bitmap.lit(), 0U);
  EXPECT_EQ(graphics.pen().exact_x(), 320);
}

}  // namespace
}  // namespace pelm
