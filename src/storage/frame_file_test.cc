#include "storage/frame_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "test_program.h"
#include "test_support.h"

namespace pelm {
namespace {

std::string lines(int count, const std::function<std::string(int)>& line) { return crlf_lines(count, line); }

TEST(FrameFile, LinesAreTheNumberDisplayForm) {
  EXPECT_EQ(frame_file_line(17.0F), " 17 ");
  EXPECT_EQ(frame_file_line(0.0F), " 0 ");
  EXPECT_EQ(frame_file_line(255.0F), " 255 ");
}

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
  for (std::size_t block : {std::size_t{7}, std::size_t{64 * 1024}}) {
    TestProgram p;
    p.files.block_size = block;
    p.files.files[kFrameFileName] = lines(160, [&](int n) { return n < 6 ? cases[n].line : " 5 "; });
    ASSERT_TRUE(load_frame(p.files, p.trap, p.state.frame)) << p.row_text(1);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(p.state.frame.at(1, n + 1), cases[n].value) << cases[n].what << block;
    EXPECT_EQ(p.state.frame.at(16, 10), 5.0F);
  }
}

TEST(FrameFile, TextOfAFrameLoadsBackAsTheSameFrame) {
  TestProgram p;
  Frame frame;
  for (int n = 0; n < Frame::kDataCells; ++n) frame.set(n / 10 + 1, n % 10 + 1, static_cast<float>(n * 37 % 256) / 4);
  p.files.files[kFrameFileName] = frame_file_text(frame);
  ASSERT_TRUE(load_frame(p.files, p.trap, p.state.frame));
  EXPECT_EQ(p.state.frame, frame);
  EXPECT_EQ(p.files.files[kFrameFileName].substr(0, 13), " 0 \r\n 9.25 \r\n");
}

TEST(FrameFile, LoadsTheFirst160LinesInSensorOrder) {
  TestProgram p;
  p.files.files[kFrameFileName] = lines(175, [](int n) { return " " + std::to_string(n) + " "; });
  ASSERT_TRUE(load_frame(p.files, p.trap, p.state.frame));
  for (int n = 0; n < 160; ++n) EXPECT_EQ(p.state.frame.at(n / 10 + 1, n % 10 + 1), static_cast<float>(n));
  EXPECT_EQ(p.state.frame.at(0, 0), 0.0F);
  EXPECT_EQ(p.state.frame.at(17, 11), 0.0F);
}

TEST(FrameFile, FailedLoadStopsAtTheFirstFailureAndIsReported) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    int cells_loaded;
    const char* report;
  } cases[] = {
      {"missing file", std::nullopt, 0, " 53  2270"},
      {"100 lines", lines(100, [](int) { return " 5 "; }), 100, " 62  2300"},
      {"too large for a single at line 42", lines(160, [](int n) { return n == 42 ? "1E39" : " 5 "; }), 42,
       " 6  2310"},
  };
  for (const Case& c : cases) {
    TestProgram p;
    if (c.file) p.files.files[kFrameFileName] = *c.file;
    for (int n = 0; n < 160; ++n) p.state.frame.set(n / 10 + 1, n % 10 + 1, 99.0F);
    p.console.set_cursor(22, 1);
    EXPECT_FALSE(load_frame(p.files, p.trap, p.state.frame)) << c.what;
    for (int n = 0; n < 160; ++n) {
      EXPECT_EQ(p.state.frame.at(n / 10 + 1, n % 10 + 1), n < c.cells_loaded ? 5.0F : 99.0F) << c.what << n;
    }
    EXPECT_EQ(p.trap.reports(), 1) << c.what;
    EXPECT_EQ(p.row_text(22), c.report) << c.what;
    EXPECT_EQ(p.screen.beeps, 1U);
  }
}

}  // namespace
}  // namespace pelm
