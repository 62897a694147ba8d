/*
 * Tests the edge measurement on frames described by the rows that are in contact in the four
 * measured columns. The EdgeRows tests build such a frame and check the rows, angle and offset
 * without a screen; the Edge tests feed the same description through the sensor replies and check
 * what measure_edge leaves on the screen.
 */
#include "inspect/edge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "storage/frame_file.h"
#include "support/test_program.h"

namespace pelm {
namespace {

// Rows whose raw value is above the threshold (5) in columns 1, 10, 5 and 6;
// every other cell holds 4, which does not count.
struct Contact {
  std::vector<int> col1, col10, col5, col6;
};

// Columns other than the four have no row list, so the null pointer must be tested before the
// search. The values 4 and 5 sit on either side of the threshold, which a cell has to exceed.
std::uint8_t contact_value(const Contact& contact, int row, int col) {
  const std::vector<int>* rows = col == 1 ? &contact.col1 : col == 10 ? &contact.col10
                               : col == 5 ? &contact.col5 : col == 6 ? &contact.col6 : nullptr;
  const bool above = rows != nullptr && std::find(rows->begin(), rows->end(), row) != rows->end();
  return above ? 5 : 4;
}

Frame frame_of(const Contact& contact) {
  Frame frame;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) frame.set(row, col, contact_value(contact, row, col));
  }
  return frame;
}

void run_edge(TestProgram& p, const Contact& contact) {
  p.state.menu_choice = 4.0F;
  p.sensor_replies([&](int row, int col) { return contact_value(contact, row, col); });
  // One key is enough for both outcomes, since the result and the failure report each wait once.
  p.keys.type("x");
  measure_edge(p.program);
}

// Column 1 has contact in rows 3 and 12 and yields 12; the empty column 10 yields 0. A frame with
// no contact at all gives zeros throughout.
TEST(EdgeRows, LastRowAboveTheThresholdInEachColumn) {
  EXPECT_EQ(edge_rows(frame_of({{3, 12}, {}, {16}, {1, 2}})), (EdgeRows{12, 0, 16, 2}));
  EXPECT_EQ(edge_rows(Frame{}), EdgeRows{});
}

// Rows 6 and 5 differ by 1 over a run of 10: atan(10) is 84.289 degrees, hence -5.711. In the last
// case the right column is empty and counts as row 0, so the rise is 3 and the angle -16.699.
TEST(EdgeRows, AngleOfRotation) {
  struct Case {
    Contact contact;
    const char* shown;  // exactly (never "-0"), or empty to compare with `about`
    float about;
  } cases[] = {
      {{{}, {}, {8}, {8}}, " 0", 0},
      {{{7}, {7}, {8}, {8}}, " 0", 0},
      {{{11}, {1}, {8}, {8}}, "-45", 0},
      {{{1}, {11}, {8}, {8}}, " 45", 0},
      {{{6}, {5}, {8}, {8}}, "", -5.7106F},
      {{{5}, {6}, {8}, {8}}, "", 5.7106F},
      {{{16}, {1}, {8}, {8}}, "", -56.31F},
      {{{3, 12}, {12}, {8}, {8}}, " 0", 0},  // the last row counts, gaps or not
      {{{1, 2, 3}, {}, {}, {}}, "", -16.699F},
  };
  for (const Case& c : cases) {
    const EdgeRows edge = edge_rows(frame_of(c.contact));
    const std::string line = edge_lines(edge)[0];
    // The label is 18 characters long; stopping here on a mismatch keeps the substr below from
    // starting beyond the end of a short line.
    ASSERT_EQ(line.substr(0, 18), "Angle of rotation ");
    const std::string number = line.substr(18);
    if (*c.shown != '\0') {
      EXPECT_EQ(number, std::string(c.shown) + " ") << line;
    } else {
      EXPECT_NEAR(rotation_degrees(edge), c.about, 0.001F) << line;
      // The printed text is checked as well as the computed value; strtof skips the blank in the
      // sign's place.
      EXPECT_NEAR(std::strtof(number.c_str(), nullptr), c.about, 0.001F) << line;
    }
  }
}

// The offset is the mean row less 8, times a pitch of .071: rows 10 and 11 give 2.5 * .071 =
// .1775, and two empty columns give -8 * .071 = -.568.
TEST(EdgeRows, CentreOffset) {
  struct Case {
    std::vector<int> col5, col6;
    const char* line;
  } cases[] = {
      {{8}, {8}, "Center offset  0  inches"},
      {{10}, {11}, "Center offset  .1775  inches"},
      {{}, {}, "Center offset -.568  inches"},
      {{2, 16}, {16}, "Center offset  .568  inches"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edge_lines(edge_rows(frame_of({{}, {}, c.col5, c.col6})))[1], c.line);
  }
}

TEST(Edge, ShowsAngleAndOffsetBesideTheMap) {
  OpenedProgram p;
  run_edge(p, {{11}, {1}, {10}, {11}});
  EXPECT_EQ(p.row_text(7).substr(39), "Angle of rotation -45");
  EXPECT_EQ(p.row_text(9).substr(39), "Center offset  .1775  inches");
  EXPECT_EQ(p.row_text(22), " return to continue");
  EXPECT_EQ(p.keys.keys_left(), 0U);
  EXPECT_EQ(p.files.files.count(kFrameFileName), 0U);  // nothing is saved
}

TEST(Edge, NothingIsMeasuredFromAFrameThatDidNotArrive) {
  OpenedProgram p;
  // The read fails after the scan has begun, so the test covers a frame that is broken off and not
  // just a port that never answers.
  p.port.fail_read_at[150] = kDeviceIoError;
  run_edge(p, {{8}, {8}, {8}, {8}});
  EXPECT_EQ(p.row_text(19), " 57  1720");
  EXPECT_EQ(p.row_text(20), " return to continue");
  EXPECT_EQ(p.row_text(7).size(), 28U);  // the legend only
  EXPECT_EQ(p.row_text(9).size(), 28U);
  EXPECT_EQ(p.keys.keys_left(), 0U);
}

}  // namespace
}  // namespace pelm
