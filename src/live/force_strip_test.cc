#include "live/force_strip.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

using Ms = std::chrono::milliseconds;

ForceFigures force(float newtons) {
  ForceFigures f;
  f.total_force_n = newtons;
  if (newtons > 0) f.centre = centre_at(16, 1);
  return f;
}

TEST(ForceHistory, KeepsTheLastMinuteOneSliceAColumn) {
  const SteadyTime start{};
  ForceHistory history(start);
  history.add(start, force(1));
  history.add(start + Ms(500), force(2));  // the same slice: the later frame is kept
  history.add(start + ForceHistory::kSlice * 5, force(3));
  ForceHistory::Columns now = history.columns(start + ForceHistory::kSlice * 5);
  EXPECT_EQ(now.back()->force_n, 3.0F);
  EXPECT_EQ(now[ForceHistory::kColumns - 6]->force_n, 2.0F);
  EXPECT_FALSE(now[ForceHistory::kColumns - 5]);  // no frame fell there
  // A minute on, the first slices are gone though their places in the ring
  // were never written again.
  now = history.columns(start + ForceHistory::kSpan + ForceHistory::kSlice * 2);
  int filled = 0;
  for (const auto& slice : now) filled += slice ? 1 : 0;
  EXPECT_EQ(filled, 1);
  now = history.columns(start + ForceHistory::kSpan * 2);
  for (const auto& slice : now) EXPECT_FALSE(slice);
}

TEST(ForceStrip, BarsRiseToTheHighestForceAndTheCentreShadesWithItsPlace) {
  ForceHistory::Columns columns;
  columns[0] = ForceHistory::Slice{0, 6.0F, centre_at(1, 1)};
  columns[1] = ForceHistory::Slice{1, 3.0F, centre_at(16, 10)};
  columns[2] = ForceHistory::Slice{2, 0.1F, std::nullopt};
  const StripLines lines = strip_lines(columns);
  EXPECT_EQ(lines[0].substr(0, 32), "Force, last minute: up to 6 N   ");
  // Six half steps to 6 N: 3 N is three of them, 0.1 N still one.
  EXPECT_EQ(lines[1].substr(0, 4), "\xDB   ");
  EXPECT_EQ(lines[2].substr(0, 4), "\xDB\xDC  ");
  EXPECT_EQ(lines[3].substr(0, 4), "\xDB\xDB\xDC ");
  EXPECT_EQ(lines[5].substr(0, 3), "\xB0\xDB ");
  EXPECT_EQ(lines[6].substr(0, 3), "\xB0\xDB ");
  for (const std::string& line : lines) EXPECT_EQ(line.size(), static_cast<std::size_t>(kStripWidth));
}

}  // namespace
}  // namespace pelm
