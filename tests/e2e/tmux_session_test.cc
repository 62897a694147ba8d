/*
 * Runs short shell scripts in real tmux sessions and checks what the session helper reports about
 * them: rows, exit status, typed keys, size and colours. Rows are read only after a wait for known
 * text, since the shell runs at its own pace, and they stay readable once the command has ended.
 */
#include "support/tmux_session.h"

#include <gtest/gtest.h>

namespace pelm::testing {
namespace {

class TmuxSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(TmuxSessionTest, ShowsOutputAndExitStatus) {
  // The three octal bytes are the UTF-8 form of one block character, so row 1 matches only if they
  // come back as a single code point.
  TmuxSession session({"sh", "-c", "printf 'first line\\nsecond \\342\\226\\210 line\\n'; exit 3"});
  ASSERT_TRUE(session.wait_for("second"));
  EXPECT_EQ(session.wait_exit(), 3);
  EXPECT_FALSE(session.is_running());
  EXPECT_EQ(session.row(0), U"first line");
  EXPECT_EQ(session.row(1), U"second █ line");
}

TEST_F(TmuxSessionTest, TypedKeysReachTheCommand) {
  TmuxSession session({"sh", "-c", "read line; echo \"got <$line>\"; cat"});
  EXPECT_TRUE(session.is_running());
  session.type("a b;'c");
  session.press("Enter");
  ASSERT_TRUE(session.wait_for("got <a b;'c>"));
  session.press("C-c");  // the terminal turns it into SIGINT for cat
  EXPECT_EQ(session.wait_exit(), 128 + 2);
}

TEST_F(TmuxSessionTest, SizeWorkingDirAndEnvironment) {
  TmuxSession::Setup setup;
  setup.width = 60;
  setup.height = 20;
  setup.working_dir = "/";
  setup.env = {{"PELM_PROBE", "it's here"}};
  // `read x` holds the script until Enter, so the second `stty size` runs after the resize. stty
  // prints rows before columns: 60 wide by 20 high reads "20 60".
  TmuxSession session({"sh", "-c", "stty size; pwd; echo \"$PELM_PROBE\"; echo \"$TERM\"; read x; stty size"}, setup);
  ASSERT_TRUE(session.wait_for("it's here"));
  EXPECT_EQ(session.row(0), U"20 60");
  EXPECT_EQ(session.row(1), U"/");
  EXPECT_NE(session.row(3).find(U"256color"), std::u32string::npos);
  session.resize(80, 25);
  session.press("Enter");
  ASSERT_EQ(session.wait_exit(), 0);
  EXPECT_EQ(session.row(5), U"25 80");  // below the empty line that was typed
}

TEST_F(TmuxSessionTest, CaptureWithEscapesShowsColours) {
  TmuxSession session({"sh", "-c", "printf '\\033[31mred\\033[0m plain\\n'"});
  ASSERT_TRUE(session.wait_for("plain"));
  EXPECT_NE(session.capture(true).find("\033[31mred"), std::string::npos);
  EXPECT_EQ(session.capture().find('\033'), std::string::npos);
}

}  // namespace
}  // namespace pelm::testing
