/*
 * Draws reliefs and inspects the pixels they leave, either through show_relief with a stored file
 * and typed keys or through draw_relief alone. Expected positions come from base_point, which
 * works out the grid by formula instead of walking it with the pen, so an error that builds up
 * along the walk shows as a dark grid point. Other checks compare a relief with the flat one,
 * where differing pixels show how far a lifted point reaches. Keys are queued before show_relief
 * is called, since it waits for one before returning.
 */
#include "view/relief.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "support/bitmap_fixture.h"
#include "common/frame.h"
#include "storage/frame_file.h"
#include "support/test_program.h"
#include "support/test_support.h"

namespace pelm {
namespace {

// An inner grid point, with neighbours on all four sides. Its base lies at about (361.6, 105.4).
constexpr int kPeakRow = 8;
constexpr int kPeakCol = 5;

std::string stored_frame(const std::function<float(int row, int col)>& value) { return frame_file_for(value); }

const std::string kFlatFile = stored_frame([](int, int) { return 0.0F; });
const std::string kPeakFile = stored_frame([](int row, int col) { return row == kPeakRow && col == kPeakCol ? 20.0F : 0.0F; });

struct Point {
  double x, y;
};

// Where the grid point of a row and column lies before it is lifted: (385,
// 165) plus row + 1 steps of 9 at angle 64 and column steps of 11 at 296.
Point base_point(int row, int col) {
  // Angles count from straight up, turning left, and y grows downwards. 296 is 360 - 64, so one
  // sine and cosine serve both directions, with only the sign of x changed. Row 17, column 0 gives
  // x = 385 - 9 x 0.899 x 18 = 239.4.
  const double s = std::sin(64 * std::numbers::pi / 180);
  const double c = std::cos(64 * std::numbers::pi / 180);
  return {385 - 9 * s * (row + 1) + 11 * s * col, 165 - 9 * c * (row + 1) - 11 * c * col};
}

bool lit_at(const Bitmap& bitmap, Point p) {
  return bitmap.get(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
}

// Needs no file, key or prompt. Each call starts from a new screen, so nothing drawn earlier can
// show in the result.
Bitmap relief_of(const Frame& frame) {
  Screen screen;
  Graphics graphics(screen);
  draw_relief(graphics, frame);
  return screen.bitmap;
}

TEST(Relief, FlatFrameDrawsTheObliqueGrid) {
  TestProgram t;
  t.files.files[kFrameFileName] = kFlatFile;
  t.keys.type("q");
  show_relief(t.program.console, t.program.graphics, t.program.files, t.program.trap, t.program.state.frame);

  const Bitmap& bitmap = t.screen.bitmap;
  EXPECT_TRUE(matches_fixture(bitmap, "relief_flat.txt"));
  for (int row = 0; row < Frame::kRows; ++row) {
    for (int col = 0; col < Frame::kCols; ++col) EXPECT_TRUE(lit_at(bitmap, base_point(row, col))) << row << ',' << col;
  }
  // The corners of the grid bound the picture: x 239.4 to 485.7, y 40.9 to 161.1.
  int min_x = kGraphicsWidth, max_x = -1, min_y = kGraphicsHeight, max_y = -1;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (!bitmap.get(x, y)) continue;
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
  }
  // The corner values rounded to whole pixels. The pen sets out from y 165, so a bottom edge of
  // 161 also shows that the way to the first point left no mark.
  EXPECT_EQ(min_x, 239);
  EXPECT_EQ(max_x, 486);
  EXPECT_EQ(min_y, 41);
  EXPECT_EQ(max_y, 161);

  // Still in graphics mode, the prompt in the top left corner, one key taken.
  EXPECT_TRUE(t.graphics.in_graphics_mode());
  EXPECT_EQ(row_text(t.screen.overlay, 1), "PRESS RETURN TO CONT");
  EXPECT_EQ(t.screen.cursor_row, 2);
  ASSERT_EQ(t.keys.pages_at_waits.size(), 1U);
  EXPECT_EQ(row_text(t.keys.pages_at_waits[0], 1), "PRESS RETURN TO CONT");
  EXPECT_EQ(t.keys.keys_left(), 0U);
  EXPECT_EQ(t.trap.reports(), 0);
}

TEST(Relief, SinglePeakRisesAboveItsCell) {
  TestProgram t;
  t.files.files[kFrameFileName] = kPeakFile;
  t.keys.type(" ");
  show_relief(t.program.console, t.program.graphics, t.program.files, t.program.trap, t.program.state.frame);
  const Bitmap& peak = t.screen.bitmap;
  EXPECT_TRUE(matches_fixture(peak, "relief_peak.txt"));

  const Point base = base_point(kPeakRow, kPeakCol);
  EXPECT_TRUE(lit_at(peak, {base.x, base.y - 20}));
  // A dark base shows two things: the grid lines moved up with the point, and the upright stroke
  // of the first pass, which began here, was cleared.
  EXPECT_FALSE(lit_at(peak, base));
  // Only the four lines to the neighbours moved.
  const Bitmap flat = relief_of(Frame{});
  std::size_t changed = 0;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (peak.get(x, y) == flat.get(x, y)) continue;
      ++changed;
      // Neighbours lie at most 11 x sin 64 = 9.9 pixels to the side; the rest allows for rounding.
      EXPECT_NEAR(x, base.x, 10.5) << x << ',' << y;
      // The moved lines reach from 20 above the base to the lowest neighbour, 4.8 below it. Around
      // the middle at 10 above, that is 14.8 at most, plus rounding.
      EXPECT_NEAR(y, base.y - 10, 15.5) << x << ',' << y;
    }
  }
  // Without a lower bound the loop would also pass if the peak had changed nothing.
  EXPECT_GT(changed, 40U);
}

TEST(Relief, EveryCallDrawsTheSamePictureOfTheSameFile) {
  // One key for each of the three waits below.
  TestProgram t;
  t.keys.type("abc");
  t.files.files[kFrameFileName] = kFlatFile;
  show_relief(t.program.console, t.program.graphics, t.program.files, t.program.trap, t.program.state.frame);
  const Bitmap first = t.screen.bitmap;
  t.files.files[kFrameFileName] = kPeakFile;
  show_relief(t.program.console, t.program.graphics, t.program.files, t.program.trap, t.program.state.frame);
  t.files.files[kFrameFileName] = kFlatFile;
  show_relief(t.program.console, t.program.graphics, t.program.files, t.program.trap, t.program.state.frame);
  // The peak drawn in between must leave nothing behind, neither in the frame nor on the page.
  EXPECT_EQ(t.screen.bitmap, first);
  EXPECT_EQ(t.screen.bitmap, relief_of(Frame{}));
}

TEST(Relief, FrameThatCannotBeLoadedIsNotDrawn) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    const char* report;
  };
  const Case cases[] = {
      {"no file", std::nullopt, " 53  2270"},
      {"159 lines", kFlatFile.substr(0, kFlatFile.size() - 5), " 62  2300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram t;
    if (c.file) t.files.files[kFrameFileName] = *c.file;
    // Were this frame drawn after the failed load, the bitmap would not stay empty.
    t.state.frame.set(3, 3, 40);  // an earlier frame, not the stored one
    t.console.print_at(5, 20, "Program for the Pelm Tactile Sensor");
    // The report starts at the cursor, so it is expected on row 20 and the prompt on row 21.
    t.console.set_cursor(20, 1);
    t.keys.type("x");
    show_relief(t.program.console, t.program.graphics, t.program.files, t.program.trap, t.program.state.frame);

    EXPECT_FALSE(t.graphics.in_graphics_mode());
    EXPECT_EQ(t.screen.bitmap.lit(), 0U);
    ASSERT_EQ(t.keys.pages_at_waits.size(), 1U);
    const TextGrid& page = t.keys.pages_at_waits[0];
    EXPECT_EQ(row_text(page, 5), std::string(19, ' ') + "Program for the Pelm Tactile Sensor");
    EXPECT_EQ(row_text(page, 20), c.report);
    EXPECT_EQ(row_text(page, 21), " PRESS RETURN TO CONTINUE");
    EXPECT_EQ(t.screen.beeps, 1U);
  }
}

TEST(Relief, WildValuesStayNearTheirOwnCell) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Infinities and 1e30 are held to a lift of a million pixels. Unheld, 105.4 - 1e30 + 1e30 comes
  // out as 0 in a double, and the points walked later would shift.
  const float values[] = {255, -255, 1e30F, -1e30F, kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), 0.5F, 49.5F};
  const Bitmap flat = relief_of(Frame{});
  const Point wild = base_point(kPeakRow, kPeakCol);
  for (const float value : values) {
    SCOPED_TRACE(value);
    Frame frame;
    frame.set(kPeakRow, kPeakCol, value);
    const Bitmap bitmap = relief_of(frame);
    for (int row = 0; row < Frame::kRows; ++row) {
      for (int col = 0; col < Frame::kCols; ++col) {
        if (row == kPeakRow && col == kPeakCol) continue;
        EXPECT_TRUE(lit_at(bitmap, base_point(row, col))) << row << ',' << col;
      }
    }
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x) {
        if (bitmap.get(x, y) == flat.get(x, y)) continue;
        // Only x is bounded: a lift moves the point straight up or down, so its lines may run to
        // the edge of the page but never beyond the neighbouring points sideways.
        EXPECT_NEAR(x, wild.x, 10.5) << x << ',' << y;
      }
    }
  }
}

}  // namespace
}  // namespace pelm
