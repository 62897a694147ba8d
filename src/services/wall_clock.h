#pragma once

#include <chrono>

namespace pelm {

// A moment as the local clock on the wall shows it: the instant, and how far
// local time was ahead of UTC then.
struct LocalTime {
  std::chrono::sys_time<std::chrono::milliseconds> utc;
  std::chrono::minutes offset{0};
  bool operator==(const LocalTime&) const = default;
};

// The date and time of day, for time stamps and file names.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalTime local_now() = 0;
};

}  // namespace pelm
