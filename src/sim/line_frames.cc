#include "sim/line_frames.h"

#include <algorithm>

namespace pelm::sim {
namespace {

constexpr double kGoodAngleWobble = 1.0;   // degrees either way
constexpr double kGoodOffsetWobble = 0.3;  // rows either way
constexpr double kLineNoiseShare = 0.01;   // a clean pad: a speck now and then
constexpr int kThinRows = 4;
constexpr double kLeastTwist = 10.0, kMostTwist = 15.0;  // degrees
// The hollow of a part with a missing region: rows counted up from the
// part's edge, and the columns across its middle.
constexpr int kHollowRows = 3, kHollowFirstCol = 4, kHollowLastCol = 7;

// The cells of the hollow read barely above nothing.
void hollow_out(RawFrame& frame, const Placement& placement, std::mt19937& random) {
  std::uniform_int_distribution<int> light(1, 3);
  for (int col = kHollowFirstCol; col <= kHollowLastCol; ++col) {
    const int bottom = edge_row(placement, col);
    const int middle = bottom - placement.height_rows / 2;
    for (int row = middle - kHollowRows / 2; row <= middle + kHollowRows / 2; ++row) {
      if (row >= 1 && row <= Frame::kDataRows) raw_at(frame, row, col) = static_cast<std::uint8_t>(light(random));
    }
  }
}

}  // namespace

LineFrames::LineFrames(std::uint32_t seed, const LineOptions& options)
    : options_(options), random_(seed), shapes_(seed ^ 0x9E3779B9U) {
  options_.hold_scans = std::max(options_.hold_scans, 1);
  options_.gap_scans = std::max(options_.gap_scans, 0);
}

PartKind LineFrames::next_kind() {
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  if (!(chance(random_) < options_.defect_rate)) return PartKind::kGood;
  std::uniform_int_distribution<int> kind(1, 3);
  return static_cast<PartKind>(kind(random_));
}

RawFrame LineFrames::part(PartKind kind) {
  std::uniform_real_distribution<double> angle(-kGoodAngleWobble, kGoodAngleWobble);
  std::uniform_real_distribution<double> offset(-kGoodOffsetWobble, kGoodOffsetWobble);
  Placement placement{angle(random_), offset(random_), kLinePartRows};
  if (kind == PartKind::kTooLittleContact) placement.height_rows = kThinRows;
  if (kind == PartKind::kTwisted) {
    std::uniform_real_distribution<double> twist(kLeastTwist, kMostTwist);
    std::bernoulli_distribution clockwise(0.5);
    placement.angle_deg = clockwise(random_) ? twist(random_) : -twist(random_);
  }
  RawFrame frame = shapes_.render(placement, kLineNoiseShare);
  if (kind == PartKind::kMissingRegion) hollow_out(frame, placement, random_);
  return frame;
}

RawFrame LineFrames::next() {
  const long cycle = options_.hold_scans + options_.gap_scans;
  const long at = scan_++ % cycle;
  if (at == 0) {
    kind_ = next_kind();
    lying_ = part(kind_);
  }
  return at < options_.hold_scans ? lying_ : RawFrame{};
}

}  // namespace pelm::sim
