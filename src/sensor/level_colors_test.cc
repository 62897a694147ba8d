#include "sensor/level_colors.h"

#include <gtest/gtest.h>

#include <set>

namespace pelm {
namespace {

TEST(LevelColors, TwoRawValuesToALevelAndEverythingFromThirtyUpIsWhite) {
  struct Case {
    float value;
    int level;
  } cases[] = {
      {0.0F, 0},   {1.0F, 1},    {2.0F, 1},    {3.0F, 2},     {4.0F, 2},    {5.0F, 3},     {28.0F, 14},
      {29.0F, 15}, {30.0F, 15},  {31.0F, 15},  {255.0F, 15},  {1E30F, 15},  {-1.0F, 0},    {-300.0F, 0},
      {0.4F, 0},   {0.5F, 0},    {1.5F, 1},    {2.9F, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(display_level(c.value), c.level) << c.value;
  EXPECT_EQ(level_color(0.0F), 0);   // black: an empty cell
  EXPECT_EQ(level_color(2.0F), 8);   // dark grey
  EXPECT_EQ(level_color(30.0F), 15);
  EXPECT_EQ(level_color(200.0F), 15);
}

// Without colours the map shows each level as its own character: the
// colour of a level's blocks leads back to that level's character.
TEST(LevelColors, EachLevelHasAShadeOfItsOwnReachedThroughItsColour) {
  const std::array<char, 16> by_color = level_shades_by_color();
  for (int level = 0; level <= kTopLevel; ++level) {
    EXPECT_EQ(by_color[static_cast<std::size_t>(kLevelColors[static_cast<std::size_t>(level)])],
              kLevelShades[static_cast<std::size_t>(level)])
        << level;
  }
  EXPECT_EQ(std::set<char>(by_color.begin(), by_color.end()).size(), 16U);
  EXPECT_EQ(kLevelShades.front(), ' ');  // no force, an empty cell as with colours
}

}  // namespace
}  // namespace pelm
