/*
 * Pairs a UTC instant with its offset from UTC, in whole minutes, in the system's time zone.
 */
#include "system/system_wall_clock.h"

#include <time.h>

namespace pelm {

LocalTime local_time_at(std::chrono::sys_time<std::chrono::milliseconds> utc) {
  using namespace std::chrono;
  const time_t seconds = system_clock::to_time_t(time_point_cast<system_clock::duration>(utc));
  tm local{};
  // Without the zone's rules (an odd TZ), UTC stands in.
  if (localtime_r(&seconds, &local) == nullptr) return {utc, minutes(0)};
  // An offset of 5400 seconds becomes 90 minutes. The type is written in full because the local
  // variable hides its short name.
  return {utc, duration_cast<minutes>(std::chrono::seconds(local.tm_gmtoff))};
}

LocalTime SystemWallClock::local_now() {
  return local_time_at(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}

}  // namespace pelm
