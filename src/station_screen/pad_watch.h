#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/raw_frame.h"

namespace pelm {

// What the station does with --auto: it watches the pad frame by frame and
// inspects a part once it has been placed and lies still, then waits until
// it has been lifted off before it looks for the next.
//
// A part counts as placed when more elements are pressed (above what an
// empty pad reads) than the threshold, and as lying still when that count
// has stayed within a few elements over the last frames. It counts as
// lifted off once fewer than half the threshold are pressed, so that a part
// that rocks on the pad is not inspected twice.
class PadWatch {
 public:
  static constexpr std::uint8_t kEmptyPadReads = 4;  // the most an empty pad's element reads
  static constexpr int kSteadyFrames = 3;
  static constexpr int kSteadyElements = 2;  // how far the count may wander while the part lies still
  static constexpr int kLeastThreshold = 2;

  enum class Seen {
    kWaiting,   // for a part
    kSettling,  // a part is there, not yet still
    kStill,     // a part lies still: inspect this frame
    kLying,     // the part inspected, not yet lifted off
  };

  // A part is there when more than `threshold` elements are pressed (at
  // least kLeastThreshold).
  explicit PadWatch(int threshold);

  // Takes the newest frame; kStill once for each part placed.
  Seen take(const RawFrame& frame);
  // The part on the pad was inspected some other way (Enter): it is not
  // inspected again until it has been lifted off.
  void inspected() { seen_ = Seen::kLying; }
  // After a pause or a failure: the frames before say nothing about now.
  void start_over();

  Seen seen() const { return seen_; }
  int threshold() const { return threshold_; }
  int steady_frames() const { return kept_; }

 private:
  int threshold_;
  Seen seen_ = Seen::kWaiting;
  std::array<int, kSteadyFrames> counts_{};  // the pressed counts of the latest frames, oldest first
  int kept_ = 0;
};

// The elements pressed in `frame`: those reading more than an empty pad.
int pressed_elements(const RawFrame& frame);

// The threshold of a reference whose good parts press `mean_elements`
// elements: a quarter of that, so that a part with too little contact is
// still taken for a part and inspected.
int place_threshold(double mean_elements);

}  // namespace pelm
