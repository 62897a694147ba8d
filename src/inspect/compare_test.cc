#include "inspect/compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_program.h"
#include "storage/frame_file.h"

namespace pelm {
namespace {

// A frame whose first `count` cells in sensor order hold `value`, the rest 0.
std::function<std::uint8_t(int, int)> first_cells(int count, std::uint8_t value = 9) {
  return [=](int row, int col) { return (row - 1) * 10 + col <= count ? value : 0; };
}

std::string stored(const std::function<std::uint8_t(int, int)>& value) {
  std::string text;
  for (const std::uint8_t raw : TestProgram::reply(value)) text += " " + std::to_string(raw) + " \r\n";
  return text;
}

// The menu leaves the cursor at the start of row 22.
void run_compare(TestProgram& p, const std::vector<std::string>& tolerance_lines) {
  p.state.menu_choice = 3.0F;
  p.console.set_cursor(22, 1);
  for (const std::string& line : tolerance_lines) p.keys.type_line(line);
  p.keys.type("x");
  compare(p.program);
}

TEST(Compare, AreasToleranceAndVerdict) {
  struct Case {
    int good_cells, new_cells;
    const char* tolerance;
    const char *good_area, *new_area, *fraction, *verdict;
  } cases[] = {
      {1, 2, "50", " 5.041E-03", " .010082", " .5", "NOT WITHIN TOLERANCE"},
      {50, 50, "5", " .2520501", " .2520501", " .05", "WITHIN TOLERANCE"},
      {160, 160, "1", " .8065605", " .8065605", " .01", "WITHIN TOLERANCE"},
      {0, 0, "50", " 0", " 0", " .5", "NOT WITHIN TOLERANCE"},
      {0, 5, "200", " 0", " .025205", " 2", "NOT WITHIN TOLERANCE"},
      {10, 10, "0", " .05041", " .05041", " 0", "NOT WITHIN TOLERANCE"},
      {10, 10, "-5", " .05041", " .05041", "-.05", "NOT WITHIN TOLERANCE"},
      {10, 11, "15", " .05041", " .055451", " .15", "WITHIN TOLERANCE"},
      {10, 12, "10", " .05041", " .060492", " .1", "NOT WITHIN TOLERANCE"},
      {10, 19, "100", " .05041", " .09577902", " 1", "WITHIN TOLERANCE"},
      {10, 21, "100", " .05041", " .105861", " 1", "NOT WITHIN TOLERANCE"},
      {10, 0, "100", " .05041", " 0", " 1", "NOT WITHIN TOLERANCE"},
      {10, 0, "150", " .05041", " 0", " 1.5", "WITHIN TOLERANCE"},
  };
  for (const Case& c : cases) {
    OpenedProgram p;
    p.files.files[kFrameFileName] = stored(first_cells(c.good_cells));
    p.sensor_replies(first_cells(c.new_cells, 200));
    run_compare(p, {c.tolerance});
    const std::string what = std::to_string(c.good_cells) + "/" + std::to_string(c.new_cells) + " at " + c.tolerance;
    EXPECT_EQ(p.row_text(5).substr(39), std::string("AREA OF GOOD PART:") + c.good_area) << what;
    EXPECT_EQ(p.row_text(7).substr(39), std::string("AREA OF PART TO BE CHECKED:") + c.new_area) << what;
    EXPECT_EQ(p.row_text(9).substr(39), std::string("TOLERANCE:") + c.fraction) << what;
    EXPECT_EQ(p.row_text(11).substr(39), std::string("THE PART IS ") + c.verdict) << what;
    EXPECT_EQ(p.row_text(22), " PRESS RETURN TO CONTINUE") << what;
    EXPECT_EQ(p.keys.keys_left(), 0U) << what;
  }
}

TEST(Compare, AsksAtTheMenusCursorAndAgainUntilANumber) {
  OpenedProgram p;
  p.files.files[kFrameFileName] = stored(first_cells(50));
  const std::string before = p.files.files[kFrameFileName];
  p.sensor_replies(first_cells(50));
  run_compare(p, {"abc", "5"});
  // The pages at the waits for Enter after "abc", and for the "5".
  ASSERT_GE(p.keys.pages_at_waits.size(), 5U);
  EXPECT_EQ(row_text(p.keys.pages_at_waits[3], 22), "TOLERANCE VALUE (IN %) ? abc");
  EXPECT_EQ(row_text(p.keys.pages_at_waits[4], 22), "TOLERANCE VALUE (IN %) ?");
  EXPECT_EQ(p.row_text(9).substr(39), "TOLERANCE: .05");
  EXPECT_EQ(p.row_text(11).substr(39), "THE PART IS WITHIN TOLERANCE");
  EXPECT_EQ(p.files.files[kFrameFileName], before);
  EXPECT_EQ(p.state.frame.at(1, 1), 9.0F);  // the new part's frame
}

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
    const auto before = p.files.files;
    p.sensor_replies(first_cells(50));
    run_compare(p, {"5"});
    EXPECT_EQ(p.row_text(c.report_row), c.report) << c.what;
    EXPECT_EQ(p.row_text(c.report_row + 1), " PRESS RETURN TO CONTINUE") << c.what;
    ASSERT_FALSE(p.keys.pages_at_waits.empty());
    EXPECT_EQ(p.keys.pages_at_waits.back().row_bytes(c.report_row + 1).substr(0, 25), " PRESS RETURN TO CONTINUE");
    for (int row = 1; row <= kTextRows; ++row) {
      EXPECT_EQ(p.row_text(row).find("THE PART IS"), std::string::npos) << c.what;
      EXPECT_EQ(p.row_text(row).find("AREA"), std::string::npos) << c.what;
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
