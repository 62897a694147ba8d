#include "system/system_wall_clock.h"

#include <time.h>

namespace pelm {

LocalTime SystemWallClock::local_now() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const time_t seconds = system_clock::to_time_t(now);
  tm local{};
  // Without the zone's rules (an odd TZ), UTC stands in.
  if (localtime_r(&seconds, &local) == nullptr) return {now, minutes(0)};
  return {now, duration_cast<minutes>(std::chrono::seconds(local.tm_gmtoff))};
}

}  // namespace pelm
