// Answers to the terminal query that come after its time limit are never
// keys: this test binary runs itself in tmux as a program whose query went
// unanswered, and tmux types an answer at it among real keys.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "system/signal_watch.h"
#include "terminal/device.h"
#include "support/pelm_in_terminal.h"
#include "support/tmux_session.h"

namespace pelm {
namespace {

constexpr const char* kDemoVariable = "PELM_LATE_ANSWERS_DEMO";
constexpr int kKeys = 3;

TEST(LateAnswersDemo, Run) {
  if (std::getenv(kDemoVariable) == nullptr) GTEST_SKIP() << "runs only inside the terminal tests";
  SignalWatch signals;
  std::string keys;
  {
    TerminalDevice device(signals);
    PictureSetup setup;
    setup.answers_late = true;
    device.show_pictures(setup);
    Screen screen;
    screen.text.at(1, 1).ch = 'K';
    for (int i = 0; i < kKeys; ++i) keys += " " + std::to_string(device.wait_key(screen));
  }
  std::printf("keys%s\n", keys.c_str());
  std::fflush(stdout);
  std::_Exit(0);
}

TEST(LateAnswers, AnAnswerAmongKeysIsDroppedAndEscapeStaysAKey) {
  if (!testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  testing::TmuxSession::Setup setup;
  setup.env = {{kDemoVariable, "1"}};
  testing::TmuxSession tmux({std::filesystem::read_symlink("/proc/self/exe").string(),
                             "--gtest_filter=LateAnswersDemo.Run"},
                            setup);
  ASSERT_TRUE(tmux.wait_for("K")) << tmux.capture();
  // Escape and a letter, which begin no answer; then the device attributes
  // and a cell size in one piece, as a terminal sends them; then a letter.
  tmux.press("Escape");
  tmux.type("y");
  tmux.send_bytes("\033[6;16;8t\033[?62;4;22c");
  tmux.type("x");
  ASSERT_TRUE(tmux.wait_for("keys")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("keys 27 121 120"), std::string::npos) << tmux.capture();
}

// The program itself in tmux, with answers of a slow or hostile terminal
// typed at it by tmux in one piece each, as a terminal sends them.
class LateAnswersInTmux : public testing::PelmInTerminal {
 protected:
  // Each ends with a distinct mark that the screen must never show.
  static std::vector<std::string> answers() {
    std::string many = "\033[?62";  // the device attributes with 600 features
    for (int i = 0; i < 600; ++i) many += ";4247";
    return {"\033[?62;4;22;4242c", "\033P1+r636f6c6f7273=4243\033\\", "\033[6;16;4244t",
            "\033_Gi=31;OK4245\033\\", "\033]4;3;rgb:4246/cdcd/0000\a", many + "c"};
  }
  void send_answers() {
    for (const std::string& answer : answers()) pelm_->send_bytes(answer);
  }
  bool shows_a_mark() const {
    const std::string screen = pelm_->capture();
    for (const char* mark : {"4242", "4243", "4244", "4245", "4246", "4247"}) {
      if (screen.find(mark) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(LateAnswersInTmux, TheMenuPromptShowsOnlyWhatWasTyped) {
  start({"--simulate"});
  ASSERT_TRUE(pelm_->wait_for("PRESS SPACE TO CONTINUE", kGenerous)) << pelm_->capture();
  send_answers();
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?")) << pelm_->capture();
  send_answers();
  pelm_->type("5");
  ASSERT_TRUE(pelm_->wait_for("choice? 5")) << pelm_->capture();
  send_answers();
  const std::string screen = pelm_->capture();
  EXPECT_FALSE(shows_a_mark()) << screen;
  pelm_->press("BSpace");
  choose("6");
  EXPECT_EQ(pelm_->wait_exit(kGenerous), 0) << pelm_->capture();
}

TEST_F(LateAnswersInTmux, TheLiveViewGoesOnUntilQ) {
  start({"live", "--simulate"});
  ASSERT_TRUE(pelm_->wait_for("Frames per second", kGenerous)) << pelm_->capture();
  send_answers();
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("PAUSED")) << "the view ended or took an answer for a key: " << pelm_->capture();
  EXPECT_TRUE(pelm_->is_running());
  EXPECT_FALSE(shows_a_mark()) << pelm_->capture();
  pelm_->type("q");
  EXPECT_EQ(pelm_->wait_exit(kGenerous), 0);
}

}  // namespace
}  // namespace pelm
