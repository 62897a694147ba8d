#pragma once

#include <vector>

namespace pelm::plot {

// Round steps for an axis from `low` to `high`: 1, 2 or 5 times a power of
// ten, about `wanted` of them; the ends widened to whole steps.
struct Ticks {
  double low = 0.0, high = 1.0, step = 0.2;
  std::vector<double> at;
};
Ticks ticks_for(double low, double high, int wanted = 6);

}  // namespace pelm::plot
