#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/frame.h"
#include "sensor/level_colors.h"
#include "sensor/map_box.h"

namespace pelm {

// How values map to the 16 display levels (sensor/level_colors.h):
//  - fixed: the program's own levels, two raw values a level, 30 and up at
//    the top (as the acquisition screen shows them);
//  - up to MAX: the 16 levels spread evenly from 0 to MAX, for sensors whose
//    values run past 30; value v is level v * 15 / MAX rounded, so 30 gives
//    the fixed scale's colours;
//  - auto: up to the highest value seen so far, but never less than 15, so
//    that the noise of an empty pad (1 to 4) does not fill the scale.
struct ColorScale {
  enum class Kind { kFixed, kUpTo, kAuto };
  static constexpr float kAutoLeast = 15.0F;

  Kind kind = Kind::kFixed;
  float top = 30.0F;  // the value of the top level (up to, auto)
  bool operator==(const ColorScale&) const = default;
};

// "fixed", "auto", or a number above 0 for "up to".
std::optional<ColorScale> parse_color_scale(std::string_view text);

int scale_level(const ColorScale& scale, float value);
inline int scale_color(const ColorScale& scale, float value) {
  return kLevelColors[static_cast<std::size_t>(scale_level(scale, value))];
}

// An auto scale taken up to the frame's highest value; others as they are.
ColorScale widened(const ColorScale& scale, const Frame& frame);

// What the legend shows: the fixed scale's level numbers, as on the
// acquisition screen; for the others the value each level stands for
// (level n: n * MAX / 15), whole numbers from a top of 15 up, else to a
// tenth.
LegendLabels scale_labels(const ColorScale& scale);

// "fixed", "0 to 255", "auto, 0 to 45".
std::string scale_text(const ColorScale& scale);

}  // namespace pelm
