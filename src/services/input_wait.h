#pragma once

#include <chrono>
#include <optional>

namespace pelm {

// The one wait of a loop that watches the keys and the sensor line at once
// (the live view, a recording): it blocks until a key or sensor input may be
// waiting, or the deadline has come, and uses no CPU meanwhile. The loop
// then takes what is there without waiting.
class InputWait {
 public:
  using Time = std::chrono::steady_clock::time_point;

  virtual ~InputWait() = default;
  // What wakes the wait besides its deadline.
  enum class Watch { kKeysAndLine, kKeys };

  virtual Time now() = 0;
  // Without a deadline it waits for input alone. Returning early is allowed:
  // the caller looks at what is there and at the time, then waits again.
  virtual void wait_any(std::optional<Time> deadline, Watch watch) = 0;
};

}  // namespace pelm
