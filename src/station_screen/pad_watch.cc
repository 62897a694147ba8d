/*
 * Turns a stream of frames into one signal to inspect per part, from the count of pressed elements
 * alone. take() moves from waiting through settling to still, then stays at lying until the count
 * drops far enough.
 */
#include "station_screen/pad_watch.h"

#include <algorithm>
#include <cmath>

namespace pelm {

PadWatch::PadWatch(int threshold) : threshold_(std::max(threshold, kLeastThreshold)) {}

void PadWatch::start_over() {
  kept_ = 0;
  // A part that was inspected is still inspected.
  if (seen_ == Seen::kSettling) seen_ = Seen::kWaiting;
}

PadWatch::Seen PadWatch::take(const RawFrame& frame) {
  const int pressed = pressed_elements(frame);
  // With a threshold of 20, a count of 10 still lies and 9 is lifted off.
  if (seen_ == Seen::kLying || seen_ == Seen::kStill) {
    // Lifted off only well below the threshold.
    seen_ = 2 * pressed < threshold_ ? Seen::kWaiting : Seen::kLying;
    kept_ = 0;
    return seen_;
  }
  if (pressed <= threshold_) {
    seen_ = Seen::kWaiting;
    kept_ = 0;
    return seen_;
  }
  if (kept_ == kSteadyFrames) {
    // Drops the oldest count, so the spread covers only the latest frames.
    std::rotate(counts_.begin(), counts_.begin() + 1, counts_.end());
    --kept_;
  }
  counts_[static_cast<std::size_t>(kept_++)] = pressed;
  const auto [least, most] = std::minmax_element(counts_.begin(), counts_.begin() + kept_);
  seen_ = kept_ == kSteadyFrames && *most - *least <= kSteadyElements ? Seen::kStill : Seen::kSettling;
  return seen_;
}

int pressed_elements(const RawFrame& frame) {
  return static_cast<int>(std::count_if(frame.begin(), frame.end(), [](std::uint8_t v) { return v > PadWatch::kEmptyPadReads; }));
}

int place_threshold(double mean_elements) {
  // Written as a negation so that NaN gets the least threshold too.
  if (!(mean_elements > 0.0)) return PadWatch::kLeastThreshold;
  return std::max(PadWatch::kLeastThreshold, static_cast<int>(std::lround(std::min(mean_elements, 1e6) / 4.0)));
}

}  // namespace pelm
