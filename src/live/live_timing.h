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

// The speeds a replay may be asked for: slower would wait for days between
// frames, faster would show next to none of them.
inline constexpr double kSlowestReplaySpeed = 0.01;
inline constexpr double kFastestReplaySpeed = 100.0;

// The longest gap between two frames that a replay keeps. A longer one (the
// recording was stopped for a while, or its time stamps are far apart)
// plays as this, so that the replay neither stalls nor waits past any
// clock's range.
inline constexpr std::chrono::seconds kLongestReplayGap{10};

// The recorded gap between two frames as a replay plays it at speed 1: none
// when it runs backwards (the clock was set back while recording), at most
// kLongestReplayGap.
std::chrono::milliseconds replay_gap(const LocalTime& previous, const LocalTime& next);

// When the next frame of a replay is due: replay_gap divided by the speed
// (held to kSlowestReplaySpeed..kFastestReplaySpeed), after the time the one
// before was due. Counting from the due time rather than from when a frame
// was shown keeps a late frame from delaying the rest.
SteadyTime next_due(SteadyTime previous_due, const LocalTime& previous, const LocalTime& next, double speed);

}  // namespace pelm
