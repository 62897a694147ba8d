/*
 * Runs simulated parts through the station's own reference and decision code, to show that each
 * kind of defect is refused for its own reason. That test asks part() for a kind directly; the
 * other two go through next(), checking the share of defects and the cycle of lying part and empty
 * pad.
 */
#include "sim/line_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "station/decision.h"
#include "station/reference.h"

namespace pelm::sim {
namespace {

using station::Verdict;

// Each call to part() draws on the line's random numbers, so parts judged later are new placements
// and not these five again.
station::Reference reference_of_five(LineFrames& line) {
  std::vector<RawFrame> good;
  for (int i = 0; i < 5; ++i) good.push_back(line.part(PartKind::kGood));
  return station::build_reference("line", good, {}, {});
}

// Only the start is compared. An empty start matches any reason, so it asks whether there is one
// at all.
bool has_reason(const station::Decision& decision, const std::string& start) {
  return std::any_of(decision.reasons.begin(), decision.reasons.end(),
                     [&](const std::string& reason) { return reason.starts_with(start); });
}

TEST(LineFrames, FiveGoodPartsMakeAReferenceThatTellsEachBadKindByItsReason) {
  for (const std::uint32_t seed : {1U, 2U, 3U}) {
    SCOPED_TRACE(seed);
    LineFrames line(seed, {});
    const station::Reference reference = reference_of_five(line);
    int good_fails = 0;
    for (int i = 0; i < 200; ++i) good_fails += station::decide(reference, line.part(PartKind::kGood)).verdict == Verdict::kFail;
    EXPECT_LE(good_fails, 2);
    for (int i = 0; i < 20; ++i) {
      const station::Decision thin = station::decide(reference, line.part(PartKind::kTooLittleContact));
      EXPECT_TRUE(has_reason(thin, "contact area ")) << testing::PrintToString(thin.reasons);
      const station::Decision hollow = station::decide(reference, line.part(PartKind::kMissingRegion));
      EXPECT_FALSE(has_reason(hollow, "contact area ")) << testing::PrintToString(hollow.reasons);
      // The empty start comes first because front() must not be called on an empty list.
      EXPECT_TRUE(has_reason(hollow, "") && hollow.reasons.front().find(" elements outside ") != std::string::npos)
          << testing::PrintToString(hollow.reasons);
      // A twist is 10 to 15 degrees either way, against at most 1 degree for a good part.
      const station::Decision twisted = station::decide(reference, line.part(PartKind::kTwisted));
      EXPECT_TRUE(has_reason(twisted, "edge angle ")) << testing::PrintToString(twisted.reasons);
    }
  }
}

TEST(LineFrames, DefectsComeAtTheRateAskedForAndTheSameSeedRepeats) {
  LineFrames a(9, {.defect_rate = 0.2}), b(9, {.defect_rate = 0.2});
  std::map<PartKind, int> kinds;
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(a.next(), b.next());
    ++kinds[a.last_kind()];
  }
  // Of 3000 parts 80 % are good, 2400, and the other 600 split evenly into three kinds of 200. The
  // margins are more than four standard deviations wide.
  EXPECT_NEAR(kinds[PartKind::kGood], 2400, 120);
  for (const PartKind bad : {PartKind::kTooLittleContact, PartKind::kMissingRegion, PartKind::kTwisted}) {
    EXPECT_NEAR(kinds[bad], 200, 60);
  }
  // The draw is never below 0, so a rate of 0 gives no bad part.
  LineFrames none(9, {});
  for (int i = 0; i < 500; ++i) {
    none.next();
    EXPECT_EQ(none.last_kind(), PartKind::kGood);
  }
}

TEST(LineFrames, APartLiesStillForItsScansThenThePadIsEmpty) {
  LineFrames line(5, {.hold_scans = 3, .gap_scans = 2});
  for (int part = 0; part < 4; ++part) {
    const RawFrame lying = line.next();
    // A good part is 7 rows high across 10 columns, about 70 cells, so 50 leaves room for cells
    // that read low.
    EXPECT_GT(std::count_if(lying.begin(), lying.end(), [](std::uint8_t v) { return v > 4; }), 50);
    EXPECT_EQ(line.next(), lying);
    EXPECT_EQ(line.next(), lying);
    EXPECT_EQ(line.next(), RawFrame{});
    EXPECT_EQ(line.next(), RawFrame{});
  }
  LineFrames each_scan(5, {});
  EXPECT_NE(each_scan.next(), each_scan.next());
}

}  // namespace
}  // namespace pelm::sim
