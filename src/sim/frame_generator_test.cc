/*
 * Checks the frames that GeneratedFrames draws by their raw bytes alone. One test fixes angle and
 * offset and measures the edge line back out of the frame; the others let the seed choose and look
 * at the shape of the contact, the spread of display levels and repeatability. A value above 4
 * counts as contact throughout, the same threshold measured_edge() uses.
 */
#include "sim/frame_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <tuple>

namespace pelm::sim {
namespace {

// The edge as the program measures it: the last row of a column whose
// value is above 4, 0 when there is none.
int measured_edge(const RawFrame& frame, int col) {
  int edge = 0;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    if (raw_at(frame, row, col) > 4) edge = row;
  }
  return edge;
}

// Halves the value, rounding up: 1 and 2 give 1, 29 and 30 give 15. Values of 0 to 30 therefore
// fall on 16 levels, and contact starts at level 3.
int level(int raw) { return (raw + 1) / 2; }

TEST(GeneratedFrames, FixedPlacementPutsTheEdgeOnThatLine) {
  struct Case {
    double angle, offset;
  } cases[] = {{0, 0}, {10, 0}, {-20, 1.5}, {30, -2}, {5, 3}, {-45, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " offset " << c.offset);
    GeneratedFrames frames(7, c.angle, c.offset);
    for (int scan = 0; scan < 5; ++scan) {
      const RawFrame frame = frames.next();
      const int e1 = measured_edge(frame, 1), e2 = measured_edge(frame, 10);
      const int e3 = measured_edge(frame, 5), e4 = measured_edge(frame, 6);
      // Columns 1 and 10 are 9 steps apart; each edge row is rounded.
      EXPECT_NEAR(e2 - e1, 9 * std::tan(c.angle * std::numbers::pi / 180), 1.0);
      // Columns 5 and 6 lie half a step either side of the middle, so the angle cancels out in
      // their mean and the offset from row 8 is left.
      EXPECT_NEAR((e3 + e4) / 2.0 - 8, c.offset, 0.5);
    }
  }
}

TEST(GeneratedFrames, PartIsOneBandAboveItsEdgeWithQuietNoiseElsewhere) {
  GeneratedFrames frames(3);
  for (int scan = 0; scan < 50; ++scan) {
    const RawFrame frame = frames.next();
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      int runs = 0;
      bool inside = false;
      for (int row = 1; row <= Frame::kDataRows; ++row) {
        const int v = raw_at(frame, row, col);
        EXPECT_LE(v, 30);
        const bool contact = v > 4;
        if (contact && !inside) ++runs;
        inside = contact;
      }
      // No run at all is allowed; a second one would mean a hole in the part or a speck read as
      // contact.
      EXPECT_LE(runs, 1) << "scan " << scan << " column " << col;
    }
  }
}

TEST(GeneratedFrames, ShowsEveryDisplayLevel) {
  GeneratedFrames frames(11);
  std::set<int> all_levels;
  for (int scan = 0; scan < 20; ++scan) {
    const RawFrame frame = frames.next();
    std::set<int> levels;
    int contact = 0;
    for (std::uint8_t v : frame) {
      levels.insert(level(v));
      if (v > 4) ++contact;
    }
    all_levels.insert(levels.begin(), levels.end());
    // Levels 3 to 15 are 13 different values, so a scan needs at least that many contact cells to
    // show them all.
    if (contact >= 14) {
      for (int l = 3; l <= 15; ++l) EXPECT_TRUE(levels.count(l)) << "scan " << scan << " level " << l;
    }
  }
  EXPECT_EQ(all_levels.size(), 16u);
}

TEST(GeneratedFrames, SameSeedSameFramesAndThePartMovesBetweenScans) {
  GeneratedFrames a(5), b(5), c(6);
  std::set<std::tuple<int, int, int, int>> edges;
  bool c_differs = false;
  for (int scan = 0; scan < 10; ++scan) {
    const RawFrame fa = a.next();
    EXPECT_EQ(fa, b.next());
    // Once a difference is found, c is no longer advanced; one is enough.
    c_differs = c_differs || fa != c.next();
    edges.insert({measured_edge(fa, 1), measured_edge(fa, 10), measured_edge(fa, 5), measured_edge(fa, 6)});
  }
  EXPECT_TRUE(c_differs);
  EXPECT_GT(edges.size(), 3u);
}

}  // namespace
}  // namespace pelm::sim
