#include "sensor/level_colors.h"

namespace pelm {

int display_level(float value) {
  const float level = value * 0.5F + 0.5F;
  if (!(level >= 1.0F)) return 0;  // also NaN
  if (level >= static_cast<float>(kTopLevel)) return kTopLevel;
  return static_cast<int>(level);  // truncation is the whole part for positives
}

std::array<char, 16> level_shades_by_color() {
  std::array<char, 16> by_color{};
  for (std::size_t level = 0; level < kLevelColors.size(); ++level) {
    by_color[static_cast<std::size_t>(kLevelColors[level])] = kLevelShades[level];
  }
  return by_color;
}

}  // namespace pelm
