#pragma once

#include <optional>

#include "station/history_store.h"
#include "station/reference.h"

namespace pelm::station {

// The area's limits as an inspection applies them: the reference's mean
// area less and plus the tolerance.
struct AreaLimits {
  double lower = 0.0;
  double upper = 0.0;
};
AreaLimits area_limits(const Reference& reference);

// How well the inspected parts' areas fit those limits: Cp, the band's
// width over six spreads; Cpk, the nearer limit's distance from the mean
// over three. None while the spread is 0 (fewer than two parts, or all
// alike), where neither is defined.
struct Capability {
  double cp = 0.0;
  double cpk = 0.0;
};
std::optional<Capability> capability(const VersionStats& stats, const Reference& reference);

}  // namespace pelm::station
