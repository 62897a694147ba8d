/*
 * Checks the colour scale from its text form to its levels, legend and description, and then the
 * tare, which takes an average of the first frames off later ones. Most tests are tables of inputs
 * and expected results, with values chosen at the points where a level changes.
 */
#include "sensor/color_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sensor/tare.h"

namespace pelm {
namespace {

constexpr ColorScale kUpTo(float top) { return {ColorScale::Kind::kUpTo, top}; }

// "1e999" is refused as out of range by the parser itself, while "inf" and "nan" parse and are
// turned down by the checks on the value.
TEST(ColorScale, ReadsFixedAutoAndATopValue) {
  const struct {
    const char* text;
    std::optional<ColorScale> scale;
  } cases[] = {
      {"fixed", ColorScale{}},
      {"auto", ColorScale{ColorScale::Kind::kAuto, 15.0F}},
      {"255", kUpTo(255.0F)},
      {"2.5", kUpTo(2.5F)},
      {"0", std::nullopt},
      {"-30", std::nullopt},
      {"30x", std::nullopt},
      {"", std::nullopt},
      {"Fixed", std::nullopt},
      {"1e999", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_color_scale(c.text), c.scale) << c.text;
}

TEST(ColorScale, ATopOf30GivesTheFixedLevels) {
  // Quarter steps are exact in binary, so the loop hits each value where a level changes without
  // drift, and also covers values below 0 and above 30.
  for (float value = -2.0F; value <= 40.0F; value += 0.25F) {
    EXPECT_EQ(scale_level(kUpTo(30.0F), value), scale_level(ColorScale{}, value)) << value;
  }
}

// With a top of 255 a level is 17 wide and rounding moves its start down by half of that: level 1
// begins at 8.5 and level 15 at 14.5 * 17 = 246.5.
TEST(ColorScale, LevelsSpreadFromZeroToTheTop) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    ColorScale scale;
    float value;
    int level;
  } cases[] = {
      {kUpTo(255.0F), 0.0F, 0},      {kUpTo(255.0F), 8.4F, 0},    {kUpTo(255.0F), 8.5F, 1},
      {kUpTo(255.0F), 17.0F, 1},     {kUpTo(255.0F), 127.5F, 8},  {kUpTo(255.0F), 246.5F, 15},
      {kUpTo(255.0F), 255.0F, 15},   {kUpTo(255.0F), 1000.0F, 15}, {kUpTo(255.0F), -3.0F, 0},
      {kUpTo(255.0F), nan, 0},       {kUpTo(3.0F), 1.0F, 5},      {kUpTo(3.0F), 3.0F, 15},
      {ColorScale{}, 31.0F, 15},     {ColorScale{}, 255.0F, 15},  {ColorScale{}, 3.0F, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(scale_level(c.scale, c.value), c.level) << c.scale.top << " " << c.value;
}

// The result is stored back each time, as the scale has no other memory of earlier frames. The low
// frame after the high one must leave the top at 90.
TEST(ColorScale, AutoWidensToTheHighestValueSeenAndNeverNarrows) {
  Frame low, high;
  low.set(1, 1, 4.0F);  // the noise of an empty pad
  high.set(16, 10, 90.0F);
  ColorScale scale = *parse_color_scale("auto");
  scale = widened(scale, low);
  EXPECT_EQ(scale.top, 15.0F);
  scale = widened(scale, high);
  EXPECT_EQ(scale.top, 90.0F);
  scale = widened(scale, low);
  EXPECT_EQ(scale.top, 90.0F);
  EXPECT_EQ(scale_level(scale, 90.0F), 15);
  // 45 * 15 / 90 is 7.5, which rounds up to 8.
  EXPECT_EQ(scale_level(scale, 45.0F), 8);
  EXPECT_EQ(widened(kUpTo(30.0F), high), kUpTo(30.0F));
}

// A top of 100 gives steps of 6.67, shown as 7, 13, 20: each label is rounded from its own exact
// value, not added up from a rounded step.
TEST(ColorScale, TheLegendShowsTheValuesOfTheScale) {
  const struct {
    ColorScale scale;
    std::array<float, 4> first;  // levels 0 to 3
    float top_label;
    const char* text;
  } cases[] = {
      {ColorScale{}, {0, 1, 2, 3}, 15, "fixed"},
      {kUpTo(255.0F), {0, 17, 34, 51}, 255, "0 to 255"},
      {kUpTo(100.0F), {0, 7, 13, 20}, 100, "0 to 100"},
      {kUpTo(3.0F), {0, 0.2F, 0.4F, 0.6F}, 3, "0 to 3"},
      {ColorScale{ColorScale::Kind::kAuto, 44.6F}, {0, 3, 6, 9}, 45, "auto, 0 to 45"},
  };
  for (const auto& c : cases) {
    const LegendLabels labels = scale_labels(c.scale);
    for (std::size_t level = 0; level < c.first.size(); ++level) EXPECT_EQ(labels[level], c.first[level]) << c.text;
    EXPECT_EQ(labels[15], c.top_label) << c.text;
    EXPECT_EQ(scale_text(c.scale), c.text);
  }
}

// The baseline of (1, 1) is (2 + 5) / 2 = 3.5. What falls below it shows as 0, not as a negative
// value: 1 gives 0, while 10 gives 6.5.
TEST(Tare, TakesTheMeanOfTheFirstFramesOffWhatFollows) {
  Frame first, second, later;
  first.set(1, 1, 2.0F);
  second.set(1, 1, 5.0F);
  first.set(2, 2, 1.0F);
  // Cell (1, 1): baseline 3.5; cell (2, 2): .5; the rest 0.
  const struct {
    float value;
    float shown;
  } cell_1_1[] = {{10.0F, 6.5F}, {3.5F, 0.0F}, {1.0F, 0.0F}, {255.0F, 251.5F}};

  Tare tare(2);
  tare.take(first);
  EXPECT_FALSE(tare.ready());
  EXPECT_EQ(tare.above(first), first);  // the frames show as they are until the baseline is complete
  tare.take(second);
  ASSERT_TRUE(tare.ready());
  EXPECT_EQ(tare.baseline().at(1, 1), 3.5F);
  EXPECT_EQ(tare.baseline().at(2, 2), 0.5F);
  for (const auto& c : cell_1_1) {
    later.set(1, 1, c.value);
    later.set(2, 2, 0.0F);
    const Frame shown = tare.above(later);
    EXPECT_EQ(shown.at(1, 1), c.shown) << c.value;
    EXPECT_EQ(shown.at(2, 2), 0.0F);
  }
  // This frame still holds 255 in (1, 1) from the loop, which would move the mean visibly if it
  // were counted.
  tare.take(later);  // frames after the baseline leave it as it is
  EXPECT_EQ(tare.baseline().at(1, 1), 3.5F);
  EXPECT_EQ(tare.taken(), 2);

  // With no frames to average the tare is ready at once and changes nothing.
  Tare none(0);
  EXPECT_TRUE(none.ready());
  EXPECT_EQ(none.above(second), second);
}

}  // namespace
}  // namespace pelm
