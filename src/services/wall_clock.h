#pragma once

#include <chrono>
#include <cstdint>

namespace pelm {

// A moment as the local clock on the wall shows it: the instant, and how far
// local time was ahead of UTC then.
struct LocalTime {
  std::chrono::sys_time<std::chrono::milliseconds> utc;
  std::chrono::minutes offset{0};
  bool operator==(const LocalTime&) const = default;
};

// The instant in milliseconds since 1970 (UTC), as the plant's messages
// count time; 0 for one before.
inline std::uint64_t ms_since_1970(const LocalTime& time) {
  const auto ms = time.utc.time_since_epoch().count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// The date and time of day, for time stamps and file names.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalTime local_now() = 0;
};

}  // namespace pelm
