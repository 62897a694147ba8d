/*
 * Checks how PressureMap turns counts into kPa, one element at a time and over a whole frame. Both
 * tests start from the same three-level calibration and alter single elements or the scale before
 * building the map.
 */
#include "calibration/calibration.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelm {
namespace {

// Levels 20, 50 and 100 kPa; element 0 read 40, 80 and 120 counts there.
Calibration three_levels() {
  Calibration c;
  c.levels = {{20, 10}, {50, 10}, {100, 10}};
  c.threshold_counts = 2;
  for (ElementCounts& element : c.elements) element.counts = {40, 80, 120};
  return c;
}

TEST(PressureMap, RunsThroughTheLevelsStraightBetweenThem) {
  Calibration c = three_levels();
  c.elements[1].counts = {};              // dead
  c.elements[2].counts = {60, 255, 255};  // saturated before the top level
  c.elements[3].counts = {1, 1, 1.5F};    // rose, if only within the noise
  const PressureMap map(c);
  // Between levels the map interpolates: 60 counts give 20 + 30 * 20/40 = 35 kPa. Above the top
  // level the last slope goes on, 1.25 kPa a count, so 160 gives 150. Element 2 reads 255 at both
  // 50 and 100 kPa, and the lower pressure is told.
  struct Case {
    std::size_t k;
    float counts, kpa;
  } cases[] = {
      {0, 0, 0},     {0, 2, 0},       {0, 2.5F, 1.25F}, {0, 40, 20},  {0, 60, 35},  {0, 80, 50},
      {0, 100, 75},  {0, 120, 100},   {0, 160, 150},    {0, 255, 268.75F},
      {2, 60, 20},   {2, 157.5F, 35}, {2, 255, 50},
  };
  for (const Case& c2 : cases) EXPECT_FLOAT_EQ(map.kpa(c2.k, c2.counts), c2.kpa) << c2.k << " at " << c2.counts;
  EXPECT_TRUE(map.dead(1));
  EXPECT_TRUE(std::isnan(map.kpa(1, 100)));
  EXPECT_FALSE(map.dead(3));
  EXPECT_EQ(map.kpa(3, 2), 0.0F);  // at the threshold
}

TEST(PressureMap, AppliesAWholeFrameAsElementByElementAndScales) {
  Calibration c = three_levels();
  c.elements[7].counts = {};
  c.scale = 0.5F;
  const PressureMap map(c);
  RawFrame raw{};
  // 37 and 256 share no factor, so the 160 elements get 160 different counts, from 0 to beyond the
  // top level's 120.
  for (std::size_t k = 0; k < raw.size(); ++k) raw[k] = static_cast<std::uint8_t>(k * 37 % 256);
  const PressureFrame pressure = map.apply(raw);
  for (std::size_t k = 0; k < raw.size(); ++k) {
    if (k == 7) {
      EXPECT_TRUE(std::isnan(pressure[k]));
    } else {
      EXPECT_FLOAT_EQ(pressure[k], map.kpa(k, raw[k])) << k;
    }
  }
  EXPECT_FLOAT_EQ(map.kpa(0, 80), 25.0F);  // half of 50
}

}  // namespace
}  // namespace pelm
