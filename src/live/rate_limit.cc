/*
 * Thins a stream by measuring each event against the last one admitted; dropped events leave that
 * time unchanged.
 */
#include "live/rate_limit.h"

namespace pelm {

RateLimit::RateLimit(double per_second)
    : period_(std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(1.0 / per_second))) {}

bool RateLimit::admits(SteadyTime at) {
  if (last_ && at - *last_ < period_) return false;
  last_ = at;
  return true;
}

}  // namespace pelm
