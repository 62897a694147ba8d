/*
 * Keeps force and centre of force by slice of time in a ring and draws them as text rows.
 * ForceHistory::add files a frame's figures under its slice number, columns() picks out the slices
 * still within the strip, and strip_lines turns those into bars scaled to their highest force and
 * shades for the centre.
 */
#include "live/force_strip.h"

#include <algorithm>
#include <cmath>

#include "calibration/calibration_text.h"

namespace pelm {
namespace {

constexpr char kLowerHalf = '\xDC';
constexpr char kFullBlock = '\xDB';
constexpr int kBarRows = 3;
// Light to full: how far down or across the pad the centre lies.
constexpr std::array<char, 4> kShades = {'\xB0', '\xB1', '\xB2', '\xDB'};

// Four equal bands of the way: 8.833 of 15 rows gives 2.36, so the third shade. The min keeps the
// far edge, where the product is 4, inside the table.
char shade(float distance, float longest) {
  const float share = std::clamp(distance / longest, 0.0F, 1.0F);
  return kShades[static_cast<std::size_t>(std::min(3.0F, std::floor(share * 4.0F)))];
}

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

long ForceHistory::slice_of(SteadyTime at) const {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(at - start_) / kSlice);
}

void ForceHistory::add(SteadyTime at, const ForceFigures& figures) {
  const long number = std::max(0L, slice_of(at));
  // Slice 32 lands on place 2, over slice 2; the number stored with it lets columns() tell which
  // of them the place holds.
  ring_[static_cast<std::size_t>(number % kColumns)] = {number, figures.total_force_n, figures.centre};
}

ForceHistory::Columns ForceHistory::columns(SteadyTime now) const {
  Columns columns;
  const long last = slice_of(now);
  for (int i = 0; i < kColumns; ++i) {
    // With `last` at 5, column 24 is slice 0, and the columns left of it lie before the start and
    // stay empty.
    const long number = last - (kColumns - 1) + i;
    if (number < 0) continue;
    const Slice& slice = ring_[static_cast<std::size_t>(number % kColumns)];
    if (slice.number == number) columns[static_cast<std::size_t>(i)] = slice;
  }
  return columns;
}

StripLines strip_lines(const ForceHistory::Columns& columns) {
  float top = 0.0F;
  for (const auto& slice : columns) {
    if (slice) top = std::max(top, slice->force_n);
  }
  StripLines lines;
  lines[0] = "Force, last minute: up to " + plain_number(top) + " N";
  std::array<std::string, kBarRows> bars;
  std::string down, across;
  for (const auto& slice : columns) {
    // Half blocks from the bottom row up; a force above 0 shows at least one.
    const int steps = !slice || !(top > 0.0F) ? 0 : std::max(slice->force_n > 0.0F ? 1 : 0,
                                                             static_cast<int>(std::lround(slice->force_n / top * 2 * kBarRows)));
    for (int row = 0; row < kBarRows; ++row) {
      // A row holds two steps and the rows below fill first: 3 steps give 3 at the bottom (full),
      // 1 in the middle (half) and -1 on top (blank).
      const int here = steps - 2 * (kBarRows - 1 - row);
      bars[static_cast<std::size_t>(row)] += here >= 2 ? kFullBlock : here == 1 ? kLowerHalf : ' ';
    }
    const bool centred = slice && slice->centre;
    down += centred ? shade(slice->centre->row - 1.0F, Frame::kDataRows - 1) : ' ';
    across += centred ? shade(slice->centre->col - 1.0F, Frame::kDataCols - 1) : ' ';
  }
  for (int row = 0; row < kBarRows; ++row) lines[static_cast<std::size_t>(row + 1)] = bars[static_cast<std::size_t>(row)];
  lines[4] = "Centre of force, last minute:";
  lines[5] = down + " down";
  lines[6] = across + " across";
  // The 30 columns and " across" make exactly 37; anything longer would be cut here.
  for (std::string& line : lines) line = padded(std::move(line), kStripWidth);
  return lines;
}

}  // namespace pelm
