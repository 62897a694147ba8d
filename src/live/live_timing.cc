/*
 * Turns frame times into two figures: the rate at which frames are shown, from a ring of the
 * latest times, and the moment a replay's next frame is due, from recorded stamps.
 */
#include "live/live_timing.h"

#include <algorithm>
#include <cmath>

namespace pelm {

void FrameRate::add(SteadyTime shown) {
  times_[next_] = shown;
  next_ = (next_ + 1) % kKept;
  if (count_ < kKept) ++count_;
}

std::optional<float> FrameRate::per_second() const {
  if (count_ < 2) return std::nullopt;
  // next_ is one past the newest slot. Adding kKept first keeps the unsigned index from going
  // below zero: with next_ 0, (0 + 9 - 1) % 9 is 8.
  const SteadyTime newest = times_[(next_ + kKept - 1) % kKept];
  const SteadyTime oldest = times_[(next_ + kKept - count_) % kKept];
  const double seconds = std::chrono::duration<double>(newest - oldest).count();
  if (!(seconds > 0.0)) return std::nullopt;
  // Frames bound periods: 9 frames span 8.
  return static_cast<float>(static_cast<double>(count_ - 1) / seconds);
}

std::chrono::milliseconds replay_gap(const LocalTime& previous, const LocalTime& next) {
  // Time stamps of years 0 to 9999 are some 3e14 ms apart at most: the
  // difference cannot overflow.
  const std::chrono::milliseconds gap = next.utc - previous.utc;
  return std::clamp(gap, std::chrono::milliseconds::zero(), std::chrono::milliseconds(kLongestReplayGap));
}

SteadyTime next_due(SteadyTime previous_due, const LocalTime& previous, const LocalTime& next, double speed) {
  // std::clamp would let a NaN through, and converting that to clock ticks is undefined.
  const double held = std::isnan(speed) ? 1.0 : std::clamp(speed, kSlowestReplaySpeed, kFastestReplaySpeed);
  const std::chrono::duration<double, std::nano> paced = replay_gap(previous, next) / held;
  return previous_due + std::chrono::duration_cast<SteadyTime::duration>(paced);
}

}  // namespace pelm
