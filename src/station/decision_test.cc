#include "station/decision.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inspect/compare.h"

namespace pelm::station {
namespace {

// A frame whose cell (row, col) holds value(row, col).
RawFrame frame_where(const std::function<int(int, int)>& value) {
  RawFrame frame{};
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      frame[static_cast<std::size_t>((row - 1) * 10 + col - 1)] = static_cast<std::uint8_t>(value(row, col));
    }
  }
  return frame;
}

// The good part: rows 2 to 8 pressed at 20 across the pad, 70 cells, its
// edge on the centre row and square.
RawFrame good_part() { return frame_where([](int row, int) { return row >= 2 && row <= 8 ? 20 : 0; }); }

Reference reference_of_good_parts(const Limits& limits = {}) {
  return build_reference("bracket", {good_part(), good_part()}, limits, {});
}

TEST(Decision, EachFaultIsToldInPlainWords) {
  struct Case {
    const char* what;
    RawFrame frame;
    std::vector<std::string> reasons;
  } cases[] = {
      {"the good part again", good_part(), {}},
      {"too little contact: rows 2 to 5 only",
       frame_where([](int row, int) { return row >= 2 && row <= 5 ? 20 : 0; }),
       {"contact area 0.202 sq in, 43 % below the reference's 0.353 (tolerance 5 %)",
        "30 elements outside 3 spreads (rows 6\u20138, columns 1\u201310)", "centre offset -0.213 in, limit \u00b10.15 in"}},
      {"a region barely touching: the area stays",
       frame_where([](int row, int col) {
         if (row >= 4 && row <= 6 && col >= 4 && col <= 7) return 2;
         return row >= 2 && row <= 8 ? 20 : 0;
       }),
       {"12 elements outside 3 spreads (rows 4\u20136, columns 4\u20137)"}},
      {"twisted: the right half a row lower",
       frame_where([](int row, int col) {
         const int shift = col >= 6 ? 1 : 0;
         return row >= 2 + shift && row <= 8 + shift ? 20 : 0;
       }),
       {"10 elements outside 3 spreads (rows 2\u20139, columns 6\u201310)", "edge angle 5.7\u00b0, limit \u00b13\u00b0"}},
  };
  const Reference reference = reference_of_good_parts();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decision decision = decide(reference, c.frame);
    EXPECT_EQ(decision.reasons, c.reasons);
    EXPECT_EQ(decision.verdict, c.reasons.empty() ? Verdict::kPass : Verdict::kFail);
  }
}

TEST(Decision, AreaBandIsTheComparisonsStrictBand) {
  // 70 cells with 5 %: the band is 66.5 to 73.5 cells. Every other limit is
  // wide open, so the area alone decides.
  Limits limits;
  limits.max_outside = Frame::kDataCells;
  limits.angle_limit_degrees = 90.0F;
  limits.offset_limit_inches = 10.0F;
  const Reference reference = reference_of_good_parts(limits);
  for (const int cells : {0, 66, 67, 70, 73, 74, 160}) {
    SCOPED_TRACE(cells);
    const RawFrame frame = frame_where([&](int row, int col) { return (row - 1) * 10 + col <= cells ? 9 : 0; });
    const ContactAreas areas{static_cast<float>(reference.area.mean), contact_area(frame_of(frame))};
    const Decision decision = decide(reference, frame);
    EXPECT_EQ(decision.verdict == Verdict::kPass, within_tolerance(areas, 0.05F));
    EXPECT_EQ(decision.verdict == Verdict::kPass, cells >= 67 && cells <= 73);
  }
}

TEST(Decision, SpreadFloorAndTheAllowanceOfElementsOutside) {
  Limits limits;
  limits.max_outside = 0;
  const Reference reference = reference_of_good_parts(limits);
  // Every good part gave 20 at (3, 4): its spread is 0, so the floor of 2
  // allows 3 x 2 either way.
  for (const auto& [given, outside] : {std::pair{14, false}, {26, false}, {13, true}, {27, true}}) {
    SCOPED_TRACE(given);
    const int value = given;
    const RawFrame frame = frame_where([value](int row, int col) {
      if (row == 3 && col == 4) return value;
      return row >= 2 && row <= 8 ? 20 : 0;
    });
    const Decision decision = decide(reference, frame);
    EXPECT_EQ(decision.outside_count, outside ? 1 : 0);
    EXPECT_EQ(decision.outside[2 * 10 + 3], outside);
    const std::vector<std::string> reasons = {"1 element outside 3 spreads (row 3, column 4)"};
    EXPECT_EQ(decision.reasons, outside ? reasons : std::vector<std::string>{});
  }
}

TEST(Decision, AngleAndOffsetAreJudgedAboutTheReferencesMeans) {
  // Good parts that all lie a row lower on the right: their mean angle is
  // 5.7 degrees, so the same lie passes and a square part is 5.7 off.
  const RawFrame leaning = frame_where([](int row, int col) {
    const int shift = col >= 6 ? 1 : 0;
    return row >= 2 + shift && row <= 8 + shift ? 20 : 0;
  });
  Limits limits;
  limits.max_outside = Frame::kDataCells;
  const Reference reference = build_reference("leaning", {leaning, leaning}, limits, {});
  EXPECT_EQ(decide(reference, leaning).verdict, Verdict::kPass);
  const Decision square = decide(reference, good_part());
  EXPECT_EQ(square.reasons, (std::vector<std::string>{"edge angle 0.0\u00b0, limit 5.7\u00b0 \u00b13\u00b0"}));
}

}  // namespace
}  // namespace pelm::station
