// A run that draws needs the terminal on both ends, and says so before it
// draws anything: with its input or its output elsewhere (a file, a pipe,
// /dev/null) it ends at once with status 2 and one line; and a recording to
// replay that is none is told before the view takes the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/recording.h"
#include "support/pty_program.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string text_of(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

class TerminalEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "pelm_ends_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // pelm with `args` under a shell that sends its input or output where
  // `redirect` says, the test's pty being the terminal.
  std::vector<std::string> pelm_with(const std::string& args, const std::string& redirect) const {
    return {"/bin/sh", "-c", "cd \"$1\" && exec \"$0\" " + args + " " + redirect, std::string(PELM_BINARY_DIR) + "/pelm",
            dir_.string()};
  }

  static PtyProgram::Setup terminal() {
    PtyProgram::Setup setup;
    setup.env = {{"TERM", "xterm-256color"}};
    return setup;
  }

  fs::path dir_;
};

TEST_F(TerminalEnds, WithoutATerminalOnBothEndsNothingIsDrawn) {
  struct Case {
    std::string args;
    std::string redirect;
    std::string says;
  };
  const Case cases[] = {
      {"--simulate", "> out", "pelm: standard output is not a terminal: the interactive program reads its keys"},
      {"--simulate", "< /dev/null > out", "pelm: neither standard input nor standard output is a terminal"},
      {"--simulate", "< /dev/null 2> out", "pelm: standard input is not a terminal"},
      {"live --simulate", "> out", "pelm live reads its keys and draws its screen there"},
      {"live --simulate", "< /dev/null 2> out", "(pelm record takes frames without one)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " " + c.redirect);
    fs::remove(dir_ / "out");
    PtyProgram pelm(pelm_with(c.args, c.redirect), terminal());
    if (!contains(c.redirect, "2>")) {
      EXPECT_TRUE(pelm.read_until(c.says)) << pelm.output();
    }
    EXPECT_EQ(pelm.wait_exit(), 2);
    // What it says reaches standard error, wherever that is; no escape
    // reaches the terminal or the file.
    const std::string said = pelm.output() + text_of(dir_ / "out");
    EXPECT_TRUE(contains(said, c.says)) << said;
    EXPECT_FALSE(contains(said, "\033")) << said;
  }
}

TEST_F(TerminalEnds, ARecordingToReplayThatIsNoneIsToldBeforeTheViewStarts) {
  std::ofstream(dir_ / "passwd.csv") << "ann:x:1000:1000::/home/ann:/bin/sh\n";
  std::ofstream(dir_ / "short.csv") << recording_header() << "\n2026-06-01T00:00:00.000+02:00,1,2,3\n";
  struct Case {
    std::string file;
    std::string says;
  };
  const Case cases[] = {
      {"passwd.csv", "pelm live: passwd.csv: line 1: not a recording"},
      {"short.csv", "pelm live: short.csv: line 2: a frame has a time and 160 values"},
      {"missing.csv", "pelm live: cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PtyProgram pelm(pelm_with("live --replay " + c.file, ""), terminal());
    EXPECT_TRUE(pelm.read_until(c.says)) << pelm.output();
    EXPECT_EQ(pelm.wait_exit(), 3);
    // The terminal was never taken: no alternate screen, no escape at all.
    EXPECT_FALSE(contains(pelm.output(), "\033")) << pelm.output();
  }
}

}  // namespace
}  // namespace pelm::testing
