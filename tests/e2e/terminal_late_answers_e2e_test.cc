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

}  // namespace
}  // namespace pelm
