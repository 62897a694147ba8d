/*
 * Maps an element's counts to pressure. The PressureMap constructor turns a calibration into
 * rising knots per element, then runs kpa() over the 256 whole counts to fill the table from which
 * apply() serves frames.
 */
#include "calibration/calibration.h"

#include <cmath>
#include <limits>

namespace pelm {

int Calibration::dead_elements() const {
  int dead = 0;
  for (const ElementCounts& element : elements) dead += element.dead() ? 1 : 0;
  return dead;
}

PressureMap::PressureMap(const Calibration& calibration)
    : threshold_(calibration.threshold_counts), scale_(calibration.scale) {
  for (std::size_t k = 0; k < knots_.size(); ++k) {
    const ElementCounts& element = calibration.elements[k];
    dead_[k] = element.dead();
    // The map starts at the origin and keeps the levels while the counts
    // still rise: an element that saturated before the top level has
    // nothing more to tell above it.
    std::vector<Knot>& knots = knots_[k];
    knots.push_back({0.0F, 0.0F});
    for (std::size_t level = 0; level < element.counts.size() && level < calibration.levels.size(); ++level) {
      // Compared with the last knot kept, not the last level: counts 40, 90, 85 keep two. Strictly
      // rising counts also keep kpa() from dividing by zero.
      if (element.counts[level] > knots.back().counts) knots.push_back({element.counts[level], calibration.levels[level].kpa});
    }
    if (knots.size() < 2) dead_[k] = true;
    // Has to come last, as kpa() reads this element's finished knots and dead flag.
    for (int counts = 0; counts < 256; ++counts) table_[k][static_cast<std::size_t>(counts)] = kpa(k, static_cast<float>(counts));
  }
}

float PressureMap::kpa(std::size_t k, float counts) const {
  if (dead_[k]) return std::numeric_limits<float>::quiet_NaN();
  if (!(counts > threshold_)) return 0.0F;
  const std::vector<Knot>& knots = knots_[k];
  // Stops at the last segment, which then extends upwards: with knots (0, 0), (50, 20), (100, 50),
  // 120 counts give 20 + 70 * 30 / 50 = 62 kPa before scaling.
  std::size_t segment = 1;
  while (segment + 1 < knots.size() && counts > knots[segment].counts) ++segment;
  const Knot& low = knots[segment - 1];
  const Knot& high = knots[segment];
  const float kpa = low.kpa + (counts - low.counts) * (high.kpa - low.kpa) / (high.counts - low.counts);
  return kpa * scale_;
}

PressureFrame PressureMap::apply(const RawFrame& raw) const {
  PressureFrame pressure;
  for (std::size_t k = 0; k < pressure.size(); ++k) pressure[k] = table_[k][raw[k]];
  return pressure;
}

}  // namespace pelm
