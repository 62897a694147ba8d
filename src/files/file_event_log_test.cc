/*
 * Checks the stamp, the appending, the escaping and the failures of the file log. The fixture
 * gives each of its tests a fresh folder and collects what the callback is told; the tests write
 * events and then read the file or those messages. The stamp's format is checked exactly on a
 * fixed time, while lines stamped from the clock are matched by pattern and by their ending.
 */
#include "files/file_event_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace pelm {
namespace {

namespace fs = std::filesystem;

struct FileEventLogTest : ::testing::Test {
  void SetUp() override {
    // mkdtemp() writes the name it chose over the X's, so the string must be one it can change,
    // and holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "pelm-log-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }
  std::vector<std::string> lines_of(const fs::path& path) const {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  fs::path folder;
  std::vector<std::string> failures;
  // The text is copied, since the view need not outlive the call.
  std::function<void(std::string_view)> on_failure = [this](std::string_view text) { failures.emplace_back(text); };
};

TEST(Iso8601, LocalTimeWithMillisecondsAndItsOffset) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so month 2 is March.
  t.tm_year = 2025 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 1;
  t.tm_hour = 14;
  t.tm_min = 22;
  t.tm_sec = 5;
  EXPECT_EQ(iso8601(t, 123, 3600), "2025-03-01T14:22:05.123+01:00");
  EXPECT_EQ(iso8601(t, 7, -(5 * 3600 + 30 * 60)), "2025-03-01T14:22:05.007-05:30");
  EXPECT_EQ(iso8601(t, 999, 0), "2025-03-01T14:22:05.999+00:00");
}

TEST_F(FileEventLogTest, AppendsOneStampedLinePerEvent) {
  const fs::path path = folder / "pelm.log";
  std::ofstream(path) << "an earlier run\n";
  {
    FileEventLog log(path.string(), on_failure);
    log.write("open device=/dev/ttyS0");
    log.write("report code=68 step=1230 device=/dev/ttyS0 reason=\"Permission denied\"");
  }
  const std::vector<std::string> lines = lines_of(path);
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0], "an earlier run");
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d )");
  // match_continuous ties the stamp to the start of the line.
  EXPECT_TRUE(std::regex_search(lines[1], stamp, std::regex_constants::match_continuous)) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" open device=/dev/ttyS0")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(" reason=\"Permission denied\"")) << lines[2];
  EXPECT_TRUE(failures.empty());
}

// Whoever built the line, it reaches the file as one line with no control
// in it, so that a terminal showing the log cannot be driven by it.
TEST_F(FileEventLogTest, ALineWithControlsStaysOneLineSpeltOut) {
  const fs::path path = folder / "pelm.log";
  {
    FileEventLog log(path.string(), on_failure);
    log.write("open device=/dev/\x1b]52;c;eA==\x07\nforged line \xc2\x9b" "2J");
  }
  const std::vector<std::string> lines = lines_of(path);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(lines[0].ends_with(" open device=/dev/\\x1b]52;c;eA==\\x07\\x0aforged line \\u009b2J")) << lines[0];
}

// A log that cannot be written says so once and the program goes on.
TEST_F(FileEventLogTest, ALogThatFailsSaysSoOnceAndTakesNoMoreLines) {
  const fs::path fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each path needs a log of its own, as one that failed stays shut. The last path is the folder
  // itself.
  for (const fs::path& path : {folder / "no-such-folder" / "pelm.log", fifo, folder}) {
    failures.clear();
    FileEventLog log(path.string(), on_failure);
    log.write("open device=/dev/ttyS0");  // a FIFO nobody reads must not hold it up
    log.write("close device=/dev/ttyS0");
    ASSERT_EQ(failures.size(), 1U) << path;
    EXPECT_NE(failures[0].find("the log " + path.string()), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("goes on without a log"), std::string::npos) << failures[0];
  }
}

}  // namespace
}  // namespace pelm
