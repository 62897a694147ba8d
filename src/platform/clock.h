#pragma once

#include <chrono>
#include <vector>

namespace pelm {

// Pauses of the program (the error trap's wait between silent retries).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

// Records the pauses instead of taking them.
class FakeClock : public Clock {
 public:
  void sleep_for(std::chrono::milliseconds duration) override { sleeps.push_back(duration); }
  std::vector<std::chrono::milliseconds> sleeps;
};

}  // namespace pelm
