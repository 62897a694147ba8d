#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

#include "services/wall_clock.h"

namespace pelm {

using SteadyTime = std::chrono::steady_clock::time_point;

// Frames per second over the latest frames shown (up to 8 periods), so the
// figure follows a change within a couple of seconds and stays steady.
class FrameRate {
 public:
  void add(SteadyTime shown);
  // After a pause: the gap is no frame period.
  void restart() { count_ = 0; }
  std::optional<float> per_second() const;

 private:
  static constexpr std::size_t kKept = 9;
  std::array<SteadyTime, kKept> times_{};
  std::size_t count_ = 0;  // frames kept, at most kKept
  std::size_t next_ = 0;   // where the next one goes
};

// When the next frame of a replay is due: the recorded gap between it and
// the frame before, divided by the speed, after the time the one before
// was due. A gap that runs backwards (the clock was set back while
// recording) counts as none. Counting from the due time rather than from
// when a frame was shown keeps a late frame from delaying the rest.
SteadyTime next_due(SteadyTime previous_due, const LocalTime& previous, const LocalTime& next, double speed);

}  // namespace pelm
