#include "sensor/level_colors.h"

namespace pelm {

int display_level(float value) {
  const float level = value * 0.5F + 0.5F;
  if (!(level >= 1.0F)) return 0;  // also NaN
  if (level >= static_cast<float>(kTopLevel)) return kTopLevel;
  return static_cast<int>(level);  // truncation is the whole part for positives
}

}  // namespace pelm
