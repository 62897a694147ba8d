#pragma once

#include <chrono>
#include <vector>

#include "services/clock.h"

namespace pelm {

// Records the pauses instead of taking them.
class FakeClock : public Clock {
 public:
  void sleep_for(std::chrono::milliseconds duration) override { sleeps.push_back(duration); }
  std::vector<std::chrono::milliseconds> sleeps;
};

}  // namespace pelm
