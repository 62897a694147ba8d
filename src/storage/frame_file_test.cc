/*
 * Checks the frame file's text form and both of its readers against an in-memory file system. The
 * FrameFile tests cover the line format and load_frame, which takes a line without a number as 0
 * and reports a failed step on the screen; the StrictFrameFile tests cover read_frame_file, which
 * refuses such lines with an exact message. Many cases put odd lines among plain " 5 " ones, so a
 * reader that loses its place in the file shows up as a wrong cell.
 */
#include "storage/frame_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "common/error.h"
#include "fakes/fake_file_system.h"
#include "support/test_program.h"
#include "support/test_support.h"

namespace pelm {
namespace {

// Builds a file of CR LF lines; the function gets the line's index, counted from 0.
std::string lines(int count, const std::function<std::string(int)>& line) { return crlf_lines(count, line); }

TEST(FrameFile, LinesAreTheNumberDisplayForm) {
  EXPECT_EQ(frame_file_line(17.0F), " 17 ");
  EXPECT_EQ(frame_file_line(0.0F), " 0 ");
  EXPECT_EQ(frame_file_line(255.0F), " 255 ");
}

// A line counts up to where its number stops: "12,5" gives 12 and "7 8" gives 7, while "abc", a
// tab or nothing gives 0. The strict reader's test further down takes several of the same lines
// and expects an error.
TEST(FrameFile, ReaderTakesTheNumberEachLineStartsWith) {
  struct Case {
    const char* line;
    float value;
  } cases[] = {
      {"12", 12.0F}, {" 12 ", 12.0F}, {"   12", 12.0F}, {"12,5", 12.0F}, {"", 0.0F},     {"1.5", 1.5F},
      {"abc", 0.0F}, {"-3 ", -3.0F},  {" 2E2 ", 200.0F}, {"  ", 0.0F},   {"\t7", 0.0F}, {"7 8", 7.0F},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_line_value(c.line), c.value) << '"' << c.line << '"';
  EXPECT_EQ(error_code([] { frame_line_value(" 1E39"); }), kOverflow);
}

TEST(FrameFile, LongLinesCountFromTheirNumberForABoundedPrefix) {
  const std::size_t bound = kFrameLineBytes;
  // Two cases sit right at the bound of 4096 bytes. "1", 4089 zeros and "E-4089" make 1 + 4089 + 6
  // = 4096 bytes, so the exponent is kept and the value is 1. "0.", 4093 zeros and "1" fill the
  // bound too, so "E4100" is cut off and the value is 0; read whole it would be 1000000.
  struct Case {
    const char* what;
    std::string line;
    float value;
  } cases[] = {
      {"spaces before the number", std::string(100000, ' ') + "17 tail", 17.0F},
      {"a long tail after it", "17" + std::string(100000, 'x'), 17.0F},
      {"only spaces", std::string(100000, ' '), 0.0F},
      {"a number that just fits", "1" + std::string(bound - 7, '0') + "E-4089", 1.0F},
      {"one read only as far as the bound", "0." + std::string(bound - 3, '0') + "1E4100", 0.0F},
      {"a tail of CRs", "12" + std::string(bound * 3, '\r'), 12.0F},
  };
  // Each value must come out the same whether the file is read in blocks of 7 bytes or of 64 KiB.
  for (std::size_t block : {std::size_t{7}, std::size_t{64 * 1024}}) {
    TestProgram p;
    p.files.block_size = block;
    p.files.files[kFrameFileName] = lines(160, [&](int n) { return n < 6 ? cases[n].line : " 5 "; });
    ASSERT_TRUE(load_frame(p.files, p.trap, p.state.frame)) << p.row_text(1);
    // The six cases fill row 1, columns 1 to 6. A tail left behind by one long line would be read
    // as the next case's line.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(p.state.frame.at(1, n + 1), cases[n].value) << cases[n].what << block;
    EXPECT_EQ(p.state.frame.at(16, 10), 5.0F);
  }
}

TEST(FrameFile, TextOfAFrameLoadsBackAsTheSameFrame) {
  TestProgram p;
  Frame frame;
  // Quarters from 0 to 63.75 are exact in binary and short in decimal, so the round trip can be
  // compared for equality. Cell n = 1 is 37 / 4 = 9.25.
  for (int n = 0; n < Frame::kDataCells; ++n) frame.set(n / 10 + 1, n % 10 + 1, static_cast<float>(n * 37 % 256) / 4);
  p.files.files[kFrameFileName] = frame_file_text(frame);
  ASSERT_TRUE(load_frame(p.files, p.trap, p.state.frame));
  EXPECT_EQ(p.state.frame, frame);
  // Five bytes for " 0 " with its line end and eight for " 9.25 " with its own make the 13
  // compared.
  EXPECT_EQ(p.files.files[kFrameFileName].substr(0, 13), " 0 \r\n 9.25 \r\n");
}

TEST(FrameFile, LoadsTheFirst160LinesInSensorOrder) {
  TestProgram p;
  // The 15 lines past the 160th hold numbers too, so reading on would not fail by itself.
  p.files.files[kFrameFileName] = lines(175, [](int n) { return " " + std::to_string(n) + " "; });
  ASSERT_TRUE(load_frame(p.files, p.trap, p.state.frame));
  for (int n = 0; n < 160; ++n) EXPECT_EQ(p.state.frame.at(n / 10 + 1, n % 10 + 1), static_cast<float>(n));
  // Cells just outside the 16 by 10 data cells must stay 0.
  EXPECT_EQ(p.state.frame.at(0, 0), 0.0F);
  EXPECT_EQ(p.state.frame.at(17, 11), 0.0F);
}

TEST(FrameFile, FailedLoadStopsAtTheFirstFailureAndIsReported) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    // Cells before the failure hold the file's 5, the rest keep their old value. In the overflow
    // case 1E39 stands at index 42, so 42 cells are loaded and row 5, column 3 is the first left
    // alone.
    int cells_loaded;
    const char* report;
    const char* message;
  } cases[] = {
      {"missing file", std::nullopt, 0, " 53  2270",
       "File not found. Choice 1 saves a frame as PELM.DAT in the folder pelm was started in: save one first, or "
       "start pelm there."},
      {"100 lines", lines(100, [](int) { return " 5 "; }), 100, " 62  2300",
       "Input past end of file. PELM.DAT is cut short or holds a number out of range: save a frame again with choice "
       "1."},
      {"too large for a single at line 42", lines(160, [](int n) { return n == 42 ? "1E39" : " 5 "; }), 42,
       " 6  2310",
       "Overflow. PELM.DAT is cut short or holds a number out of range: save a frame again with choice 1."},
  };
  for (const Case& c : cases) {
    TestProgram p;
    if (c.file) p.files.files[kFrameFileName] = *c.file;
    // 99 occurs in none of the files, so a cell that still holds it was not written.
    for (int n = 0; n < 160; ++n) p.state.frame.set(n / 10 + 1, n % 10 + 1, 99.0F);
    // The report is looked for on row 22 below, so the cursor is put there before the load.
    p.console.set_cursor(22, 1);
    EXPECT_FALSE(load_frame(p.files, p.trap, p.state.frame)) << c.what;
    for (int n = 0; n < 160; ++n) {
      EXPECT_EQ(p.state.frame.at(n / 10 + 1, n % 10 + 1), n < c.cells_loaded ? 5.0F : 99.0F) << c.what << n;
    }
    EXPECT_EQ(p.trap.reports(), 1) << c.what;
    EXPECT_EQ(p.row_text(22), c.report) << c.what;
    EXPECT_EQ(p.screen.message, c.message) << c.what;
    EXPECT_EQ(p.screen.beeps, 1U);
  }
}

TEST(StrictFrameFile, ReadsWhatTheProgramWrites) {
  FakeFileSystem files;
  Frame frame;
  // Eighths up to 19.875 are exact, so equality is a fair test; the two cells set next bring in
  // the exponent form and a minus sign.
  for (int n = 0; n < Frame::kDataCells; ++n) frame.set(n / 10 + 1, n % 10 + 1, static_cast<float>(n) / 8);
  frame.set(3, 3, 0.005041F);  // " 5.041E-03 "
  frame.set(4, 4, -1.5E+07F);  // "-1.5E+07 "
  // The added line is no number and would be refused if it were read.
  files.files["part.dat"] = frame_file_text(frame) + "lines after the 160th are not read\r\n";
  EXPECT_EQ(read_frame_file(files, "part.dat"), frame);
  // Two leading blanks and none behind the number, a form frame_file_line does not write, must
  // pass as well.
  files.files["lf.dat"] = lines(160, [](int n) { return "  " + std::to_string(n); });
  EXPECT_EQ(read_frame_file(files, "lf.dat").at(16, 10), 159.0F);
  // Leading spaces of any number, and a number of just the longest length.
  files.files["wide.dat"] = lines(160, [](int n) {
    // 4095 zeros and an 8 make exactly 4096 bytes, the longest line that still counts as whole;
    // one more byte is refused in the next test.
    return n == 0 ? std::string(100'000, ' ') + "7" : n == 1 ? std::string(kFrameLineBytes - 1, '0') + "8" : " 5 ";
  });
  const Frame wide = read_frame_file(files, "wide.dat");
  EXPECT_EQ(wide.at(1, 1), 7.0F);
  EXPECT_EQ(wide.at(1, 2), 8.0F);
  EXPECT_EQ(wide.at(1, 3), 5.0F);
}

TEST(StrictFrameFile, RefusesWhatTheMenuWouldTakeAsZeroNamingFileAndLine) {
  // Quoted lines have lost their leading blanks, so three blanks are shown as ''. Only the first
  // 24 bytes are quoted, with dots after them for a longer line.
  struct Case {
    std::string line;  // line 17 of the file; the others hold " 5 "
    int code;
    std::string message;
  } cases[] = {
      {"abc", kIllegalFunctionCall, "part.dat line 17: not a number: 'abc'"},
      {"", kIllegalFunctionCall, "part.dat line 17: not a number: ''"},
      {"   ", kIllegalFunctionCall, "part.dat line 17: not a number: ''"},
      {"12,5", kIllegalFunctionCall, "part.dat line 17: not a number: '12,5'"},
      {"7 8", kIllegalFunctionCall, "part.dat line 17: not a number: '7 8'"},
      {"\t7", kIllegalFunctionCall, "part.dat line 17: not a number: '?7'"},
      {std::string(40, '9') + "x", kIllegalFunctionCall, "part.dat line 17: not a number: '999999999999999999999999...'"},
      {" 1E39 ", kOverflow, "part.dat line 17: number too large: '1E39 '"},
      // Read in bounded pieces: a line can be no number once it is this long.
      {std::string(kFrameLineBytes + 1, '1'), kIllegalFunctionCall,
       "part.dat line 17: longer than 4096 bytes after its leading spaces"},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    files.files["part.dat"] = lines(160, [&](int n) { return n == 16 ? c.line : " 5 "; });
    try {
      read_frame_file(files, "part.dat");
      // Reached when nothing was thrown, which is itself a failure.
      ADD_FAILURE() << c.line;
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << c.line;
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(StrictFrameFile, AShortOrMissingFileIsNamed) {
  FakeFileSystem files;
  files.files["short.dat"] = lines(100, [](int) { return " 5 "; });
  try {
    read_frame_file(files, "short.dat");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kInputPastEnd);
    EXPECT_EQ(std::string(e.what()), "short.dat: 100 lines, a frame needs 160");
  }
  try {
    read_frame_file(files, "none.dat");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
    // rfind from position 0 tests for a prefix: the message must start with the file's name, and
    // its wording after that is left open.
    EXPECT_EQ(std::string(e.what()).rfind("none.dat: ", 0), 0U) << e.what();
  }
}

}  // namespace
}  // namespace pelm
