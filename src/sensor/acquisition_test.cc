/*
 * Runs acquire() on a test program whose sensor replies, keys, files and failures are set up
 * beforehand, then looks at what is left: the text page, the stored file, the bytes sent, the key
 * waits and the error reports. The expected screen is kept as two tables, one of glyphs and one of
 * colours, which golden_cell joins cell by cell. Other tests count the presents, or make one read,
 * write or commit fail to see where the run stops and what it keeps. A setup has to be finished
 * before acquire() is called, since the whole run happens inside that call.
 */
#include "sensor/acquisition.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/sensor_line.h"
#include "storage/frame_file.h"
#include "support/test_program.h"
#include "support/test_support.h"

namespace pelm {
namespace {

// Every level twice over (columns 1 and 2, and column 10 running down),
// 0, 1 and 2, 29 and 30, and the values past the top level, 31 and 255.
std::uint8_t golden_value(int row, int col) {
  switch (col) {
    case 1: return static_cast<std::uint8_t>(2 * (row - 1));
    // Odd values, so that with column 1 both raw values of a level appear: row 16 has 30 in column
    // 1 and 29 here. Row 1 is set apart because 2 * 0 - 1 would wrap to 255 as a byte.
    case 2: return static_cast<std::uint8_t>(row == 1 ? 0 : 2 * (row - 1) - 1);
    case 3: return 0;
    case 4: return 1;
    case 5: return 2;
    case 6: return 29;
    case 7: return 30;
    case 8: return 31;
    case 9: return 255;
    // Runs against column 1: 30 in row 1 down to 0 in row 16.
    default: return static_cast<std::uint8_t>(2 * (16 - row));
  }
}

// The screen after choice 1 with the golden frame. Glyphs of code page 437
// are written as their box-drawing look; rows not listed are blank.
const char* const kGoldenGlyphs[] = {
    "┌────────────────────┐",
    "│████████████████████│ ██  0",
    "│████████████████████│ ██  1",
    "│████████████████████│ ██  2",
    "│████████████████████│ ██  3",
    "│████████████████████│ ██  4",
    "│████████████████████│ ██  5",
    "│████████████████████│ ██  6",
    "│████████████████████│ ██  7",
    "│████████████████████│ ██  8",
    "│████████████████████│ ██  9",
    "│████████████████████│ ██  10",
    "│████████████████████│ ██  11",
    "│████████████████████│ ██  12",
    "│████████████████████│ ██  13",
    "│████████████████████│ ██  14",
    "│████████████████████│ ██  15",
    "└────────────────────┘",
    "",
    "",
    "",
    " PRESS RETURN TO CONTINUE",
};

// Foreground colour in hex of columns 1 to 30; every other cell is light
// grey (7) and every background black.
const char* const kGoldenColors[] = {
    "777777777777777777777777777777",
    "70000008888FFFFFFFFFF770007777",
    "78888008888FFFFFFFFBB778887777",
    "77777008888FFFFFFFFEE777777777",
    "71111008888FFFFFFFF33771117777",
    "79999008888FFFFFFFFAA779997777",
    "74444008888FFFFFFFF22774447777",
    "7CCCC008888FFFFFFFFDD77CCC7777",
    "76666008888FFFFFFFF55776667777",
    "75555008888FFFFFFFF66775557777",
    "7DDDD008888FFFFFFFFCC77DDD7777",
    "72222008888FFFFFFFF44772227777",
    "7AAAA008888FFFFFFFF9977AAA7777",
    "73333008888FFFFFFFF11773337777",
    "7EEEE008888FFFFFFFF7777EEE7777",
    "7BBBB008888FFFFFFFF8877BBB7777",
    "7FFFF008888FFFFFFFF0077FFF7777",
    "777777777777777777777777777777",
};

// Turns the readable UTF-8 tables into one byte per screen column. Each box glyph takes three
// bytes in UTF-8, so without this step an index into the string would not be a column.
std::string cp437(std::string_view utf8) {
  static const std::pair<std::string_view, char> kGlyphs[] = {
      {"┌", '\xDA'}, {"─", '\xC4'}, {"┐", '\xBF'}, {"│", '\xB3'}, {"└", '\xC0'}, {"┘", '\xD9'}, {"█", '\xDB'}};
  std::string out;
  while (!utf8.empty()) {
    bool matched = false;
    for (const auto& [look, byte] : kGlyphs) {
      if (utf8.starts_with(look)) {
        out += byte;
        utf8.remove_prefix(look.size());
        matched = true;
        break;
      }
    }
    // Spaces, digits and letters are not in the table and are copied as they are, being the same
    // byte in both encodings.
    if (!matched) {
      out += utf8.front();
      utf8.remove_prefix(1);
    }
  }
  return out;
}

// The expected cell at a screen position counted from 1. Positions outside the tables keep the
// defaults of a blank cell, so the whole page can be compared, not just the part that is drawn.
Cell golden_cell(int row, int col) {
  Cell cell;  // a blank: a space, light grey on black
  const auto r = static_cast<std::size_t>(row - 1), c = static_cast<std::size_t>(col - 1);
  if (r < std::size(kGoldenGlyphs)) {
    const std::string glyphs = cp437(kGoldenGlyphs[r]);
    if (c < glyphs.size()) cell.ch = static_cast<std::uint8_t>(glyphs[c]);
  }
  // Checked apart from the glyphs because the colour table is shorter: the prompt in row 22 has
  // glyphs but no colour row, and stays light grey. Each colour row holds 30 digits, hence the
  // limit on the column.
  if (r < std::size(kGoldenColors) && c < 30) {
    // The one-character string keeps stoi from reading the digits that follow: 'F' alone gives 15.
    cell.fg = static_cast<std::uint8_t>(std::stoi(std::string(1, kGoldenColors[r][c]), nullptr, 16));
  }
  return cell;
}

// The file text expected for a frame, with the values given as the raw bytes the sensor would
// send.
std::string stored_lines(const std::function<std::uint8_t(int, int)>& value) {
  return frame_file_for([&](int row, int col) { return static_cast<float>(value(row, col)); });
}

// A frame of sevens stands in the file before a run, so a stored frame that was replaced can be
// told from one that was kept.
const std::string kOldFrame = stored_lines([](int, int) { return 7; });

TEST(Acquisition, ChoiceOnePaintsTheWholeScreenAndSavesTheFrame) {
  OpenedProgram p;
  p.state.menu_choice = 1.0F;
  p.files.files[kFrameFileName] = kOldFrame;
  p.sensor_replies(golden_value);
  p.keys.type("x");
  // Called back from a graphics screen, over text of an earlier screen.
  p.console.print("earlier text");
  // The run starts in the wrong mode with text already written, so the comparison below also
  // proves that the screen is switched and cleared before the box is drawn.
  p.graphics.enter_graphics_mode();

  EXPECT_TRUE(acquire(p.program));
  EXPECT_EQ(p.screen.mode, ScreenMode::kText);

  // Every cell of the page is compared, so a stray character outside the map fails the test too.
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kTextCols; ++col) {
      const Cell cell = p.screen.text.at(row, col);
      const Cell want = golden_cell(row, col);
      EXPECT_EQ(cell.ch, want.ch) << "row " << row << " col " << col;
      EXPECT_EQ(cell.fg, want.fg) << "row " << row << " col " << col;
      EXPECT_EQ(cell.bg, 0) << "row " << row << " col " << col;
      EXPECT_FALSE(cell.blink);
    }
  }
  EXPECT_EQ(p.files.files[kFrameFileName], stored_lines(golden_value));
  // Spelled out by hand, so the line format is also pinned without the helper: the first three
  // values are 0, each with a space on both sides and a CR LF after it.
  EXPECT_EQ(p.files.files[kFrameFileName].substr(0, 12), " 0 \r\n 0 \r\n 0");
  EXPECT_EQ(p.keys.keys_left(), 0U);
  EXPECT_EQ(p.port.written, std::vector<std::uint8_t>(line::kScanRequest.begin(), line::kScanRequest.end()));
  EXPECT_EQ(p.trap.reports(), 0);
  // n counts the cells in the order they are scanned, ten to a row: n = 25 is row 3, column 6.
  for (int n = 0; n < 160; ++n) {
    EXPECT_EQ(p.state.frame.at(n / 10 + 1, n % 10 + 1), golden_value(n / 10 + 1, n % 10 + 1));
  }

  // What was saved loads back as the same frame.
  Frame loaded;
  ASSERT_TRUE(load_frame(p.files, p.trap, loaded));
  EXPECT_EQ(loaded, p.state.frame);
}

// 1.2 rounds to 1, which counts as called from the menu, but that matters only for a failed scan.
// Here the scan is complete, so 1.2 behaves like 3 and 4: no file, no prompt, no wait.
TEST(Acquisition, OnlyAChoiceOfExactlyOneSavesAndWaits) {
  for (const float choice : {1.0F, 1.2F, 3.0F, 4.0F}) {
    OpenedProgram p;
    p.state.menu_choice = choice;
    p.sensor_replies([](int row, int col) { return static_cast<std::uint8_t>(row + col); });
    p.keys.type("x");
    EXPECT_TRUE(acquire(p.program));
    const bool one = choice == 1.0F;
    EXPECT_EQ(p.files.files.contains(kFrameFileName), one) << choice;
    EXPECT_EQ(p.keys.waits(), one ? 1 : 0) << choice;
    EXPECT_EQ(p.row_text(22), one ? " PRESS RETURN TO CONTINUE" : "") << choice;
    // The last cell, 16 + 10 = 26, shows that the scan ran to its end whatever the choice.
    EXPECT_EQ(p.state.frame.at(16, 10), 26.0F) << choice;
  }
}

// How many map cells show their two blocks on a page.
int painted_cells(const TextGrid& page) {
  int painted = 0;
  for (int row = 2; row <= 17; ++row) {
    // A map cell is two screen columns wide, so data column n starts at screen column 2n, inside
    // the box side in column 1. Both halves must be full blocks; the marker uses another glyph and
    // is not counted.
    for (int col = 2; col <= 20; col += 2) painted += page.at(row, col).ch == 0xDB && page.at(row, col + 1).ch == 0xDB;
  }
  return painted;
}

TEST(Acquisition, TheTerminalIsShownEachCellAsItArrives) {
  OpenedProgram p;
  p.state.menu_choice = 4.0F;
  p.sensor_replies(golden_value);
  std::vector<int> seen;
  // The count is taken at the moment of each present, since the page itself goes on changing after
  // it.
  p.keys.on_present = [&](const Screen& screen) { seen.push_back(painted_cells(screen.text)); };
  ASSERT_TRUE(acquire(p.program));
  // One present for the empty box and one for each of the 160 cells make 161.
  std::vector<int> one_by_one(161);
  for (int n = 0; n <= 160; ++n) one_by_one[static_cast<std::size_t>(n)] = n;
  EXPECT_EQ(seen, one_by_one);  // the empty box first, then one more cell each time
}

// Bytes that are already there when a cell has been painted are painted
// too before the terminal is shown the map, which ends as it would at the
// line rate.
TEST(Acquisition, BytesThatCameTogetherAreShownTogether) {
  // The final page of a run with single bytes, which every grouped run below has to match.
  TextGrid at_line_rate;
  {
    OpenedProgram p;
    p.state.menu_choice = 4.0F;
    p.sensor_replies(golden_value);
    ASSERT_TRUE(acquire(p.program));
    at_line_rate = p.screen.text;
  }
  struct Case {
    // Presents are 1 for the box plus the number of groups, rounded up: 7 at a time gives 23
    // groups for 160 bytes, so 24. With the stray byte something is still buffered after the last
    // cell, and only the rule that the last cell is presented regardless brings the count to 2.
    std::size_t together;
    bool stray_byte;  // one more byte after the reply, there with its last byte
    int presents;     // the empty box, then one per group
  } cases[] = {{160, false, 2}, {16, false, 11}, {7, false, 24}, {2, false, 81}, {161, true, 2}};
  for (const Case& c : cases) {
    OpenedProgram p;
    p.state.menu_choice = 4.0F;
    p.port.replies.push_back(TestProgram::reply(golden_value));
    if (c.stray_byte) p.port.replies.back().push_back(0);
    p.port.arrive_together = c.together;
    std::vector<int> seen;
    p.keys.on_present = [&](const Screen& screen) { seen.push_back(painted_cells(screen.text)); };
    ASSERT_TRUE(acquire(p.program)) << c.together;
    EXPECT_EQ(static_cast<int>(seen.size()), c.presents) << c.together;
    // Keeps seen[1] within bounds when the count above has already failed.
    if (seen.size() < 2) continue;
    // The cap matters for the group of 161, which holds one byte more than there are cells.
    EXPECT_EQ(seen[1], static_cast<int>(std::min<std::size_t>(c.together, 160))) << c.together;
    EXPECT_EQ(seen.back(), 160) << c.together;
    EXPECT_EQ(p.screen.text, at_line_rate) << c.together;
  }
}

Cell grey(std::uint8_t ch) { return Cell{ch, 7, 0, false}; }
Cell blank() { return grey(' '); }

// A failed read freezes the page at a known cell. With read 5 failing, four cells fill columns 2
// to 9 and the marker stands on 10 and 11. With read 11 failing, the first row is full up to
// column 21; a marker after its tenth cell would have overwritten the box side in column 22.
TEST(Acquisition, TheMarkerRunsOneCellAheadButNeverPastTheRow) {
  struct Case {
    const char* what;
    int failing_read;  // from 1: the cells before it are painted
    int row, col;      // a screen cell to look at
    Cell shown;
  } cases[] = {
      {"nothing before the first cell", 1, 2, 2, blank()},
      {"marker on the fifth cell", 5, 2, 10, grey(0xC4)},
      {"marker on both columns", 5, 2, 11, grey(0xC4)},
      {"nothing past the marker", 5, 2, 12, blank()},
      {"last cell of a row painted", 11, 2, 21, Cell{0xDB, 8, 0, false}},
      {"box side kept after the tenth cell", 11, 2, 22, grey(0xB3)},
      {"no marker before the first cell of the next row", 11, 3, 2, blank()},
      {"no marker before the first cell of the next row", 11, 3, 3, blank()},
  };
  for (const Case& c : cases) {
    OpenedProgram p;
    p.state.menu_choice = 3.0F;
    p.sensor_replies([](int, int) { return 1; });
    p.port.fail_read_at[c.failing_read] = kDeviceIoError;
    EXPECT_FALSE(acquire(p.program)) << c.what;
    EXPECT_EQ(p.screen.text.at(c.row, c.col), c.shown) << c.what;
    // Reported under the box, not inside it; no key wait for a caller's run.
    EXPECT_EQ(p.row_text(19), " 57  1720") << c.what;
    // The report took row 19, the first below the box, and left the cursor on the next one, where
    // a further report would go.
    EXPECT_EQ(p.screen.cursor_row, 20);
    EXPECT_EQ(p.keys.waits(), 0);
    // The scan stops at the failed read instead of trying the remaining bytes.
    EXPECT_EQ(p.port.reads, c.failing_read);
  }
}

// Here the rounding of 1.2 does matter: the menu would clear the report at once, so the run holds
// it on screen, though nothing is being saved.
TEST(Acquisition, AFailedScanFromTheMenuWaitsForAKeyEvenWithoutSaving) {
  OpenedProgram p;
  p.state.menu_choice = 1.2F;
  p.sensor_replies([](int, int) { return 1; });
  p.port.fail_read_at[30] = kDeviceIoError;
  p.keys.type("x");
  EXPECT_FALSE(acquire(p.program));
  EXPECT_EQ(p.row_text(19), " 57  1720");
  EXPECT_EQ(p.row_text(20), " PRESS RETURN TO CONTINUE");
  EXPECT_EQ(p.keys.waits(), 1);
  EXPECT_TRUE(p.files.files.empty());
}

// Each case breaks one step of a saving run. Failures up to the last read make acquire() return
// false, and the prompt follows directly under the report, in row 20. A failed write or commit
// leaves the scan complete, so the result is true and the prompt stands in its usual row 22.
TEST(Acquisition, AFailedSaveKeepsTheStoredFrame) {
  struct Case {
    const char* what;
    std::function<void(TestProgram&)> fail;
    bool complete;
    const char* report;
    int prompt_row;
  } cases[] = {
      {"create", [](TestProgram& p) { p.files.fail_create = kPermissionDenied; }, false, " 70  1650", 20},
      {"send", [](TestProgram& p) { p.port.fail_write_at[1] = kDeviceIoError; }, false, " 57  1680", 20},
      {"read of byte 50", [](TestProgram& p) { p.port.fail_read_at[50] = kDeviceIoError; }, false, " 57  1720", 20},
      {"third write", [](TestProgram& p) { p.files.fail_write_at = 3; }, true, " 61  1750", 22},
      {"commit", [](TestProgram& p) { p.files.fail_commit = kDiskFull; }, true, " 61  1810", 22},
  };
  for (const Case& c : cases) {
    OpenedProgram p;
    p.state.menu_choice = 1.0F;
    p.files.files[kFrameFileName] = kOldFrame;
    // Differs from the sevens of the old frame, so even a partly replaced file would show.
    p.sensor_replies([](int, int) { return 20; });
    c.fail(p);
    p.keys.type("x");
    EXPECT_EQ(acquire(p.program), c.complete) << c.what;
    EXPECT_EQ(p.files.files[kFrameFileName], kOldFrame) << c.what;
    // The unfinished new file has to be gone by the time acquire() returns, not only left
    // uncommitted.
    EXPECT_EQ(p.files.temporaries_left(), 0) << c.what;
    EXPECT_EQ(p.trap.reports(), 1) << c.what;  // a failed write is reported once, not for every value
    EXPECT_EQ(p.row_text(19), c.report) << c.what;
    EXPECT_EQ(p.row_text(c.prompt_row), " PRESS RETURN TO CONTINUE") << c.what;
    EXPECT_EQ(p.keys.keys_left(), 0U) << c.what;
    EXPECT_EQ(p.screen.text.at(2, 22), grey(0xB3)) << c.what;
  }
}

// Both replies and both keys are queued first and used up in order, one of each per run. The
// second save has to replace a file that the first one made.
TEST(Acquisition, SavingTwiceKeepsTheSecondFrame) {
  OpenedProgram p;
  p.state.menu_choice = 1.0F;
  p.sensor_replies([](int, int) { return 3; });
  p.sensor_replies([](int row, int) { return static_cast<std::uint8_t>(row); });
  p.keys.type("xy");
  ASSERT_TRUE(acquire(p.program));
  ASSERT_TRUE(acquire(p.program));
  EXPECT_EQ(p.files.files[kFrameFileName], stored_lines([](int row, int) { return row; }));
}

}  // namespace
}  // namespace pelm
