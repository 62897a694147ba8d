#pragma once

#include <array>

#include "common/frame.h"

namespace pelm {

// A baseline taken from the first frames, for a pad that reads above 0 with
// nothing on it: the mean of each element over those frames. What a frame
// shows then is what lies above the baseline; values below it show as 0.
class Tare {
 public:
  // 0 frames: no tare, frames show as they are.
  explicit Tare(int frames) : frames_(frames > 0 ? frames : 0) {}

  // Counts a frame toward the baseline while it is being taken.
  void take(const Frame& frame);
  // What the frame shows: above the baseline once it is complete, the
  // frame itself before that and without a tare.
  Frame above(const Frame& frame) const;

  int frames() const { return frames_; }
  int taken() const { return taken_; }
  bool ready() const { return taken_ >= frames_; }
  const Frame& baseline() const { return baseline_; }

 private:
  int frames_;
  int taken_ = 0;
  std::array<double, Frame::kDataCells> sums_{};
  Frame baseline_;
};

}  // namespace pelm
