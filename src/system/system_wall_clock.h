#pragma once

#include "services/wall_clock.h"

namespace pelm {

// The system's clock and time zone.
class SystemWallClock : public WallClock {
 public:
  LocalTime local_now() override;
};

}  // namespace pelm
