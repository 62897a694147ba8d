#pragma once

#include <vector>

namespace pelm::chart {

// Where the ticks of an axis from low to high go: round numbers (1, 2 or 5
// times a power of ten apart), about `wanted` of them, all inside the span.
std::vector<double> ticks(double low, double high, int wanted = 6);

// The span widened where it is empty (one value, or none), so that an axis
// always has a length.
struct Span {
  double low = 0.0, high = 1.0;
};
Span usable_span(double low, double high);

}  // namespace pelm::chart
