/*
 * Turns a reference's percent tolerance into area limits and rates a version's area statistics
 * against them.
 */
#include "station/capability.h"

#include <algorithm>

namespace pelm::station {

AreaLimits area_limits(const Reference& reference) {
  const double band = reference.area.mean * reference.limits.area_tolerance_percent / 100.0;
  return {reference.area.mean - band, reference.area.mean + band};
}

std::optional<Capability> capability(const VersionStats& stats, const Reference& reference) {
  const double spread = stats.area.spread;
  // Written as a negation so that a NaN spread, for which the comparison is false, also gives
  // none.
  if (!(spread > 0.0)) return std::nullopt;
  const AreaLimits limits = area_limits(reference);
  const double mean = stats.area.mean;
  return Capability{(limits.upper - limits.lower) / (6.0 * spread),
                    std::min(limits.upper - mean, mean - limits.lower) / (3.0 * spread)};
}

}  // namespace pelm::station
