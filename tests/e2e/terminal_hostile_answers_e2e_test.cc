// build/pelm on a pty that answers as a hostile terminal would: answers
// that come late, too long or with sizes no screen has, among keys typed
// while the program asks. None of it is typed into a prompt, ends a view
// or ends the program, and the keys are all kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/pty_program.h"
#include "terminal_graphics/graphics_query.h"
#include "terminal/query.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

// Marks no answer of a real terminal has and the program never sends, to
// find in what the program drew.
constexpr std::string_view kMark = "4242";

// Answers a terminal may send late, and worse than late: the device
// attributes with two thousand features, XTGETTCAP, kitty's answer cut by
// the next answer, sizes, an OSC ended by BEL, and 8-bit controls.
std::string hostile_answers() {
  std::string attributes = "\033[?62";
  for (int i = 0; i < 2000; ++i) attributes += ";" + std::string(kMark);
  return attributes + "c\033P1+r636f6c6f7273=" + std::string(kMark) + "\033\\\033_Gi=31;OK" + std::string(kMark) +
         "\033[6;" + std::string(kMark) + ";8t\033]4;3;rgb:" + std::string(kMark) + "\a\xc2\x9b?" +
         std::string(kMark) + "c";
}

class HostileAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "pelm-hostile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::copy_file(fs::path(PELM_SOURCE_DIR) / "pelminfo.doc", dir_ / "pelminfo.doc");
  }
  void TearDown() override {
    pelm_.reset();
    fs::remove_all(dir_);
  }

  // The program in its own folder, under `term`; `args` after --simulate.
  void start(const std::string& term, std::vector<std::string> args = {}) {
    std::vector<std::string> command = {std::string(PELM_BINARY_DIR) + "/pelm"};
    command.insert(command.end(), args.begin(), args.end());
    command.push_back("--simulate");
    PtyProgram::Setup setup;
    setup.env = {{"TERM", term}, {"LC_ALL", "C.UTF-8"}};
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    pelm_.emplace(command, setup);
    seen_ = 0;
    fs::current_path(before);
  }
  // Reads until `text` comes after the text found last.
  bool next(std::string_view text) {
    if (!pelm_->read_until(text, std::chrono::seconds(15), seen_)) return false;
    seen_ = pelm_->output().find(text, seen_) + text.size();
    return true;
  }
  bool drawn_any_mark() const { return pelm_->output().find(kMark) != std::string::npos; }

  fs::path dir_;
  std::optional<PtyProgram> pelm_;
  std::size_t seen_ = 0;
};

// Keys typed while the program waits for answers go to the screens: the
// title's space and the menu's choice, whether the answers come after the
// keys or never.
TEST_F(HostileAnswers, KeysTypedWhileTheQuestionsWaitAreKept) {
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answered after the keys" : "never answered");
    start("xterm-256color");
    ASSERT_TRUE(next(graphics_query())) << pelm_->output();
    pelm_->type(" 6\r");
    if (answered) pelm_->type("\033[6;20;10t\033[?62;4c");
    EXPECT_EQ(pelm_->wait_exit(std::chrono::seconds(15)), 0) << pelm_->output();
    EXPECT_NE(pelm_->output().find("choice?"), std::string::npos);
  }
}

// Under TERM=xterm two questions go out, the pictures' and then the
// colours': keys typed during each are kept, in order.
TEST_F(HostileAnswers, KeysTypedDuringBothQuestionsAreKeptInOrder) {
  start("xterm");
  ASSERT_TRUE(next(graphics_query())) << pelm_->output();
  pelm_->type(" \033[?62;4c");
  ASSERT_TRUE(next(colors_query())) << pelm_->output();
  pelm_->type("6\r\033[?62;4c");
  EXPECT_EQ(pelm_->wait_exit(std::chrono::seconds(15)), 0) << pelm_->output();
}

// Answers that come after the questions gave up: at the title, at the
// menu's prompt. The prompt shows only what was typed, and takes the
// choices typed after them.
TEST_F(HostileAnswers, LateAnswersAreNeverTyped) {
  start("xterm-256color");
  ASSERT_TRUE(next("PRESS SPACE TO CONTINUE")) << pelm_->output();
  pelm_->type(hostile_answers());
  pelm_->type(" ");
  ASSERT_TRUE(next("choice?")) << pelm_->output();
  pelm_->type(hostile_answers());
  pelm_->type("7\r");  // no function: the menu asks again
  pelm_->type(hostile_answers() + "6\r");
  EXPECT_EQ(pelm_->wait_exit(std::chrono::seconds(15)), 0) << pelm_->output();
  EXPECT_FALSE(drawn_any_mark()) << pelm_->output();
}

// Sizes no screen has, answered in time: the relief is drawn as a picture
// the program can make, and the program goes on to its end.
TEST_F(HostileAnswers, SizesNoScreenHasDrawABoundedPicture) {
  for (const std::string sizes : {"\033[6;2000;2000t\033[4;2147483647;2147483647t", "\033[4;2147483647;2147483647t",
                                  "\033[6;99999999999999;1t\033[6;-5;0t"}) {
    SCOPED_TRACE(::testing::PrintToString(sizes));
    start("xterm-256color");
    ASSERT_TRUE(next(graphics_query())) << pelm_->output();
    pelm_->type(sizes + "\033[?62;4c");
    ASSERT_TRUE(next("PRESS SPACE TO CONTINUE")) << pelm_->output();
    pelm_->type(" ");
    ASSERT_TRUE(next("choice?"));
    pelm_->type("1\r");
    ASSERT_TRUE(next("PRESS RETURN TO CONTINUE")) << pelm_->output();
    pelm_->type("\r");
    ASSERT_TRUE(next("choice?"));
    pelm_->type("2\r");
    ASSERT_TRUE(next("\033P")) << "no sixel picture of the relief";
    pelm_->type(" ");
    ASSERT_TRUE(next("choice?")) << pelm_->output();
    pelm_->type("6\r");
    EXPECT_EQ(pelm_->wait_exit(std::chrono::seconds(15)), 0);
  }
}

// The live view ends on Escape or q only: answers that come while it runs
// change nothing.
TEST_F(HostileAnswers, LateAnswersDoNotEndTheLiveView) {
  start("xterm", {"live"});
  ASSERT_TRUE(next("Frames per second")) << pelm_->output();
  pelm_->type(hostile_answers());
  pelm_->type(" ");  // pause: the view took the key
  ASSERT_TRUE(next("PAUSED")) << pelm_->output();
  pelm_->type(hostile_answers() + "q");
  EXPECT_EQ(pelm_->wait_exit(std::chrono::seconds(15)), 0);
  EXPECT_FALSE(drawn_any_mark());
}

}  // namespace
}  // namespace pelm::testing
