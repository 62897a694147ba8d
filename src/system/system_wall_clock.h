#pragma once

#include <chrono>

#include "services/wall_clock.h"

namespace pelm {

// The instant as the system's time zone shows it then; UTC where the zone
// has no rules for it.
LocalTime local_time_at(std::chrono::sys_time<std::chrono::milliseconds> utc);

// The system's clock and time zone.
class SystemWallClock : public WallClock {
 public:
  LocalTime local_now() override;
};

}  // namespace pelm
