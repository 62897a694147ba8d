#pragma once

#include "services/clock.h"
#include "system/signal_watch.h"

namespace pelm {

// Pauses that still let Ctrl-C end the program at once.
class RealClock : public Clock {
 public:
  explicit RealClock(SignalWatch& signals) : signals_(signals) {}
  void sleep_for(std::chrono::milliseconds duration) override { signals_.sleep_for(duration); }

 private:
  SignalWatch& signals_;
};

}  // namespace pelm
