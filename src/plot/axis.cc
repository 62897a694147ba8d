#include "plot/axis.h"

#include <cmath>

namespace pelm::plot {

Ticks ticks_for(double low, double high, int wanted) {
  if (!std::isfinite(low) || !std::isfinite(high)) low = 0.0, high = 1.0;
  if (high < low) std::swap(low, high);
  if (high - low < 1e-9) {
    // A flat line still gets an axis around it.
    const double room = std::max(1.0, std::fabs(low) * 0.1);
    low -= room;
    high += room;
  }
  const double rough = (high - low) / std::max(1, wanted);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= rough * (1.0 - 1e-9)) break;  // 0.6 / 6 is a hair above 0.1
  }
  Ticks ticks;
  ticks.step = step;
  // A hair of slack, so that 3.3 / 0.1 = 32.99999 still starts at 3.3.
  ticks.low = std::floor(low / step + 1e-9) * step;
  ticks.high = std::ceil(high / step - 1e-9) * step;
  for (double at = ticks.low; at <= ticks.high + step * 1e-6; at += step) ticks.at.push_back(std::fabs(at) < step * 1e-9 ? 0.0 : at);
  return ticks;
}

}  // namespace pelm::plot
