/*
 * Tests the comparison of a good part with a new one at two levels. The ContactAreas tests call
 * the area, verdict and text functions directly on frames built in memory. The Compare tests run
 * the whole command: the good part comes from a file stored under kFrameFileName and the new part
 * from the sensor replies, and both must be in place before run_compare queues the keys and starts
 * it. Results are then read from the screen rows, the pages recorded at key waits, the files and
 * the port.
 */
#include "inspect/compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "storage/frame_file.h"
#include "support/test_program.h"
#include "support/test_support.h"

namespace pelm {
namespace {

// A frame whose first `count` cells in sensor order hold `value`, the rest 0.
std::function<std::uint8_t(int, int)> first_cells(int count, std::uint8_t value = 9) {
  // Cells are numbered row by row, ten to a row, so a count of 11 fills row 1 and the first cell
  // of row 2: (2 - 1) * 10 + 1 = 11. The captures are copies, so the function can outlive this
  // call.
  return [=](int row, int col) { return (row - 1) * 10 + col <= count ? value : 0; };
}

std::string stored(const std::function<std::uint8_t(int, int)>& value) {
  return frame_file_for([&](int row, int col) { return static_cast<float>(value(row, col)); });
}

// The menu leaves the cursor at the start of row 22.
void run_compare(TestProgram& p, const std::vector<std::string>& tolerance_lines) {
  p.state.menu_choice = 3.0F;
  p.console.set_cursor(22, 1);
  // Every key has to be queued before compare runs. On a full run the x answers the last wait,
  // after the tolerance lines are used up.
  for (const std::string& line : tolerance_lines) p.keys.type_line(line);
  p.keys.type("x");
  compare(p.program);
}

Frame frame_of(const std::function<std::uint8_t(int, int)>& value) {
  Frame frame;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) frame.set(row, col, value(row, col));
  }
  return frame;
}

// One cell counts for .005041, so ten cells give .05041. The verdicts fit a strict bound on the
// change relative to the good area: 10 against 19 cells is a change of .9 and passes at 1, while
// 10 against 0 is exactly 1 and fails. For the same reason a tolerance of 0 fails even equal
// parts.
TEST(ContactAreas, AreasToleranceAndVerdict) {
  struct Case {
    int good_cells, new_cells;
    float tolerance;
    const char *good_area, *new_area, *fraction;
    bool within;
  } cases[] = {
      {1, 2, .5F, " 5.041E-03", " .010082", " .5", false},
      {50, 50, .05F, " .2520501", " .2520501", " .05", true},
      {160, 160, .01F, " .8065605", " .8065605", " .01", true},
      {0, 0, .5F, " 0", " 0", " .5", false},
      {0, 5, 2.0F, " 0", " .025205", " 2", false},
      {10, 10, 0.0F, " .05041", " .05041", " 0", false},
      {10, 10, -.05F, " .05041", " .05041", "-.05", false},
      {10, 11, .15F, " .05041", " .055451", " .15", true},
      {10, 12, .1F, " .05041", " .060492", " .1", false},
      {10, 19, 1.0F, " .05041", " .09577902", " 1", true},
      {10, 21, 1.0F, " .05041", " .105861", " 1", false},
      {10, 0, 1.0F, " .05041", " 0", " 1", false},
      {10, 0, 1.5F, " .05041", " 0", " 1.5", true},
  };
  for (const Case& c : cases) {
    // Any value above 0 counts, whatever its size.
    const ContactAreas areas = contact_areas(frame_of(first_cells(c.good_cells)), frame_of(first_cells(c.new_cells, 200)));
    const std::string what = std::to_string(c.good_cells) + "/" + std::to_string(c.new_cells);
    EXPECT_EQ(within_tolerance(areas, c.tolerance), c.within) << what;
    const auto lines = comparison_lines(areas, c.tolerance);
    // Each number keeps the trailing blank of the number display.
    EXPECT_EQ(lines[0], std::string("AREA OF GOOD PART:") + c.good_area + " ") << what;
    EXPECT_EQ(lines[1], std::string("AREA OF PART TO BE CHECKED:") + c.new_area + " ") << what;
    EXPECT_EQ(lines[2], std::string("TOLERANCE:") + c.fraction + " ") << what;
    EXPECT_EQ(lines[3], std::string("THE PART IS ") + (c.within ? "WITHIN TOLERANCE" : "NOT WITHIN TOLERANCE")) << what;
  }
}

// Row 1 gives ten cells of 3; neither the -4 nor the border's 9 adds to them, so the area equals
// that of ten cells of 9.
TEST(ContactAreas, NegativeAndBorderCellsDoNotCount) {
  Frame frame = frame_of([](int row, int) { return row == 1 ? 3 : 0; });
  frame.set(2, 1, -4.0F);
  frame.set(0, 0, 9.0F);  // the border never takes a value
  EXPECT_EQ(contact_area(frame), contact_area(frame_of(first_cells(10))));
}

TEST(Compare, ShowsTheReportBesideTheMap) {
  OpenedProgram p;
  p.files.files[kFrameFileName] = stored(first_cells(50));
  p.sensor_replies(first_cells(50, 200));
  run_compare(p, {"5"});
  // Index 39 is screen column 40, where the report starts. The number's trailing blank is gone
  // here because row_text drops blanks at the end of a row.
  EXPECT_EQ(p.row_text(5).substr(39), "AREA OF GOOD PART: .2520501");
  EXPECT_EQ(p.row_text(7).substr(39), "AREA OF PART TO BE CHECKED: .2520501");
  EXPECT_EQ(p.row_text(9).substr(39), "TOLERANCE: .05");
  EXPECT_EQ(p.row_text(11).substr(39), "THE PART IS WITHIN TOLERANCE");
  EXPECT_EQ(p.row_text(22), " PRESS RETURN TO CONTINUE");
  EXPECT_EQ(p.keys.keys_left(), 0U);
}

TEST(Compare, AsksAtTheMenusCursorAndAgainUntilANumber) {
  OpenedProgram p;
  p.files.files[kFrameFileName] = stored(first_cells(50));
  const std::string before = p.files.files[kFrameFileName];
  p.sensor_replies(first_cells(50));
  run_compare(p, {"abc", "5"});
  // The pages at the waits for Enter after "abc", and for the "5".
  ASSERT_GE(p.keys.pages_at_waits.size(), 5U);
  // A page is recorded at each wait for a key: 0 to 2 for the letters of abc, 3 for its Enter, and
  // 4 once the question has been asked afresh.
  EXPECT_EQ(row_text(p.keys.pages_at_waits[3], 22), "TOLERANCE VALUE (IN %) ? abc");
  EXPECT_EQ(row_text(p.keys.pages_at_waits[4], 22), "TOLERANCE VALUE (IN %) ?");
  EXPECT_EQ(p.row_text(9).substr(39), "TOLERANCE: .05");
  EXPECT_EQ(p.row_text(11).substr(39), "THE PART IS WITHIN TOLERANCE");
  EXPECT_EQ(p.files.files[kFrameFileName], before);
  EXPECT_EQ(p.state.frame.at(1, 1), 9.0F);  // the new part's frame
}

// A failure with the good part's file ends the command before the question and the scan, and is
// reported on row 22; a failed scan is reported on row 19.
TEST(Compare, NoVerdictWithoutBothFrames) {
  struct Case {
    const char* what;
    std::function<void(TestProgram&)> set_up;
    const char* report;
    int report_row;
  } cases[] = {
      {"missing file", [](TestProgram&) {}, " 53  2270", 22},
      {"short file", [](TestProgram& p) { p.files.files[kFrameFileName] = " 1 \r\n 2 \r\n"; }, " 62  2300", 22},
      {"scan cut short",
       [](TestProgram& p) {
         p.files.files[kFrameFileName] = stored(first_cells(50));
         p.port.fail_read_at[80] = kDeviceIoError;
       },
       " 57  1720", 19},
  };
  for (const Case& c : cases) {
    OpenedProgram p;
    c.set_up(p);
    // Copied after set_up, so the later check also covers the file that the case itself stored.
    const auto before = p.files.files;
    p.sensor_replies(first_cells(50));
    run_compare(p, {"5"});
    EXPECT_EQ(p.row_text(c.report_row), c.report) << c.what;
    EXPECT_EQ(p.row_text(c.report_row + 1), " PRESS RETURN TO CONTINUE") << c.what;
    ASSERT_FALSE(p.keys.pages_at_waits.empty());
    // The prompt must already be on the page while the command waits, not just after it has
    // returned.
    EXPECT_EQ(p.keys.pages_at_waits.back().row_bytes(c.report_row + 1).substr(0, 25), " PRESS RETURN TO CONTINUE");
    for (int row = 1; row <= kTextRows; ++row) {
      EXPECT_EQ(p.row_text(row).find("THE PART IS"), std::string::npos) << c.what;
      EXPECT_EQ(p.row_text(row).find("AREA"), std::string::npos) << c.what;
      // Before a failed scan the question has been asked, so its text is checked for absence in
      // the file cases alone.
      if (c.report_row == 22) {
        EXPECT_EQ(p.row_text(row).find("TOLERANCE VALUE"), std::string::npos) << c.what;
      }
    }
    EXPECT_EQ(p.files.files, before) << c.what;
    EXPECT_EQ(p.port.writes, c.report_row == 22 ? 0 : 1) << c.what;  // no scan without the good part
  }
}

}  // namespace
}  // namespace pelm
