#pragma once

#include <chrono>
#include <optional>

#include "live/live_timing.h"

namespace pelm {

// At most `per_second` of a stream of events a second, by the times they
// come: one goes through when it comes a full period (1 / per_second) or
// more after the last that went, the others are dropped. Nothing waits, so
// a loop that sends frames to the plant keeps its pace.
class RateLimit {
 public:
  // `per_second` above 0, as the command line bounds it.
  explicit RateLimit(double per_second);
  // Whether the event that came at `at` goes through.
  bool admits(SteadyTime at);
  std::chrono::nanoseconds period() const { return period_; }

 private:
  std::chrono::nanoseconds period_;
  std::optional<SteadyTime> last_;
};

}  // namespace pelm
