#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pelm {

// Text colour of each display level 0..15. Level 0 is black on the black
// background: an element with no force shows as an empty cell.
inline constexpr std::array<int, 16> kLevelColors = {0, 8, 7, 1, 9, 4, 12, 6, 5, 13, 2, 10, 3, 14, 11, 15};
inline constexpr int kTopLevel = 15;

// The whole part of v * 0.5 + 0.5 in single precision: two raw values to a
// level. Raw values from 31 up would lie past the table; they show as the
// top level (white), and negative values, which only a file can hold, as 0.
int display_level(float value);

inline int level_color(float value) { return kLevelColors[static_cast<std::size_t>(display_level(value))]; }

// Where a terminal has no colours, each level shows as a character of its
// own, denser for higher levels, so that the map still shows the frame.
inline constexpr std::string_view kLevelShades = " .:-=+*oxO#%&@8M";
static_assert(kLevelShades.size() == kLevelColors.size());

// The same by screen colour: the character of the level that colour shows.
std::array<char, 16> level_shades_by_color();

}  // namespace pelm
