/*
 * Works out round tick positions for an axis and gives a span without a usable length some length,
 * so that scaling by it can divide.
 */
#include "chart/axis_ticks.h"

#include <cmath>

namespace pelm::chart {

std::vector<double> ticks(double low, double high, int wanted) {
  std::vector<double> found;
  if (!(high > low) || wanted < 1 || !std::isfinite(low) || !std::isfinite(high)) return found;
  const double rough = (high - low) / wanted;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  // For 0 to 10 with 6 wanted, rough is 1.67 and power 1, so 2 is the first step not below rough.
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= rough) break;
  }
  for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step) {
    found.push_back(std::fabs(tick) < step * 1e-9 ? 0.0 : tick);
  }
  return found;
}

Span usable_span(double low, double high) {
  if (!std::isfinite(low) || !std::isfinite(high) || low > high) return {0.0, 1.0};
  if (high > low) return {low, high};
  const double half = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
  return {low - half, high + half};
}

}  // namespace pelm::chart
