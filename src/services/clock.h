#pragma once

#include <chrono>

namespace pelm {

// Pauses of the program (the error trap's wait between silent retries).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

}  // namespace pelm
