#pragma once

#include <cstdint>
#include <random>

#include "sim/frame_generator.h"
#include "common/raw_frame.h"
#include "sim/frame_source.h"

namespace pelm::sim {

// How a simulated production line feeds the pad.
struct LineOptions {
  // The share of parts that are bad (0..1), each of a kind chosen at random.
  double defect_rate = 0.0;
  // Scans a part lies still on the pad, then scans of an empty pad before
  // the next part: a part placed and lifted off, for a station that
  // watches the pad. With the defaults each scan is a new part.
  int hold_scans = 1;
  int gap_scans = 0;
  bool operator==(const LineOptions&) const = default;
};

// What a part of the line is like. A bad part has too little contact (it
// stands lower), a missing region (a hollow in its middle that the pad
// barely feels, so its contact area stays as it was), or lies twisted.
enum class PartKind { kGood, kTooLittleContact, kMissingRegion, kTwisted };

// The good part as the line makes it: 7 rows high, its edge on the centre
// row and square to the pad, each placed a little differently (a degree,
// a third of a row).
inline constexpr int kLinePartRows = 7;

// Parts as a line brings them: mostly good ones varying a little in place
// and angle, bad ones at the rate asked for. The same seed gives the same
// parts and frames.
class LineFrames : public FrameSource {
 public:
  LineFrames(std::uint32_t seed, const LineOptions& options);
  RawFrame next() override;

  // A part of that kind placed afresh, as a scan of it reads.
  RawFrame part(PartKind kind);
  // The kind of the part the last frame showed (or shows again while the
  // part lies); kGood before the first.
  PartKind last_kind() const { return kind_; }

 private:
  PartKind next_kind();

  LineOptions options_;
  std::mt19937 random_;
  GeneratedFrames shapes_;
  RawFrame lying_{};
  PartKind kind_ = PartKind::kGood;
  long scan_ = 0;
};

}  // namespace pelm::sim
