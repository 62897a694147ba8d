#include "chart/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/axis_ticks.h"
#include "picture/png_file.h"

namespace pelm::chart {
namespace {

TEST(AxisTicks, RoundStepsInsideTheSpan) {
  struct Case {
    double low, high;
    std::vector<double> ticks;
  } cases[] = {
      {0, 10, {0, 2, 4, 6, 8, 10}},
      {0.2, 0.4, {0.2, 0.25, 0.3, 0.35, 0.4}},
      {-3, 3, {-3, -2, -1, 0, 1, 2, 3}},
      {1, 100000, {20000, 40000, 60000, 80000, 100000}},
      {5, 5, {}},
      {1, std::numeric_limits<double>::infinity(), {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> found = ticks(c.low, c.high);
    ASSERT_EQ(found.size(), c.ticks.size()) << c.low << " " << c.high;
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], c.ticks[i], 1e-9);
  }
  EXPECT_EQ(usable_span(5, 5).low, 4.5);
  EXPECT_EQ(usable_span(0, 0).high, 1.0);
}

// How many pixels of the picture lean towards red, or green (lines are
// drawn smooth, so their colour blends into the white about them).
int pixels_leaning(const Image& image, bool red) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const Rgb p = image.get(x, y);
      const int lead = red ? p.r : p.g, other = red ? std::max(p.g, p.b) : std::max(p.r, p.b);
      if (lead - other > 60) ++count;
    }
  }
  return count;
}

TEST(Chart, DrawsItsSeriesAndLevelsIntoAPictureOfTheSizeAsked) {
  Chart chart;
  chart.title = "a test";
  chart.series = {{"fail", {{1, 1}, {2, 3}}, Mark::kCrosses, kRed},
                  {"", {{1, 2}, {std::nan(""), 1}, {3, 2}}, Mark::kLine, kBlue}};
  chart.levels = {{"mean", 2.5, kGreen, false}, {"far away", 1e9, kGreen, true}};
  chart.y.low = 0;
  chart.y.high = 4;
  const Image image = decode_png(png_of(chart, 400, 300));
  EXPECT_EQ(image.width(), 400);
  EXPECT_EQ(image.height(), 300);
  EXPECT_GT(pixels_leaning(image, true), 20);   // the crosses (and the key)
  EXPECT_GT(pixels_leaning(image, false), 150);  // the mean, across the plot
  const Image blank = decode_png(png_of(Chart{}, 50, 50000));
  EXPECT_EQ(blank.width(), 100);   // sizes are held to 100 .. 8000
  EXPECT_EQ(blank.height(), 8000);
}

// Where the red of a picture lies, as the mean row and column of its pixels
// within the columns from `left` to `right`.
std::pair<double, double> red_centre(const Image& image, int left, int right) {
  double rows = 0, cols = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = left; x < right; ++x) {
      const Rgb p = image.get(x, y);
      if (p.r - std::max(p.g, p.b) <= 60) continue;
      rows += y, cols += x, ++count;
    }
  }
  return {count ? rows / count : -1, count ? cols / count : -1};
}

TEST(Chart, ChartsSideBySideKeepToTheirShareAndADownwardAxisGrowsDown) {
  // A red dot high up the values in each chart: at the top of the left,
  // which grows up, at the bottom of the right, which grows down.
  Chart up;
  up.series = {{"", {{1, 9}}, Mark::kCrosses, kRed}};
  up.y.low = 0;
  up.y.high = 10;
  Chart down = up;
  down.y.downward = true;
  const Image image = decode_png(png_of({up, down}, 800, 400));
  EXPECT_EQ(image.width(), 800);
  const auto [left_row, left_col] = red_centre(image, 0, 400);
  const auto [right_row, right_col] = red_centre(image, 400, 800);
  ASSERT_GE(left_row, 0);
  ASSERT_GE(right_row, 0);
  EXPECT_LT(left_row, 150);
  EXPECT_GT(right_row, 250);
  EXPECT_NEAR(right_col - left_col, 400, 3);  // the same place in its own half
}

}  // namespace
}  // namespace pelm::chart
