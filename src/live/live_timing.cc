#include "live/live_timing.h"

namespace pelm {

void FrameRate::add(SteadyTime shown) {
  times_[next_] = shown;
  next_ = (next_ + 1) % kKept;
  if (count_ < kKept) ++count_;
}

std::optional<float> FrameRate::per_second() const {
  if (count_ < 2) return std::nullopt;
  const SteadyTime newest = times_[(next_ + kKept - 1) % kKept];
  const SteadyTime oldest = times_[(next_ + kKept - count_) % kKept];
  const double seconds = std::chrono::duration<double>(newest - oldest).count();
  if (!(seconds > 0.0)) return std::nullopt;
  return static_cast<float>(static_cast<double>(count_ - 1) / seconds);
}

SteadyTime next_due(SteadyTime previous_due, const LocalTime& previous, const LocalTime& next, double speed) {
  const auto gap = next.utc - previous.utc;
  if (gap <= gap.zero() || !(speed > 0.0)) return previous_due;
  const std::chrono::duration<double, std::nano> paced = gap / speed;
  return previous_due + std::chrono::duration_cast<SteadyTime::duration>(paced);
}

}  // namespace pelm
