#include "system/end_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "system/exit_cleanup.h"
#include "system/signal_watch.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;

int terminated_by(SignalWatch& watch) {
  try {
    watch.wait(-1, 0, std::chrono::seconds(10));
  } catch (const Terminated& end) {
    return end.signal;
  }
  return 0;
}

TEST(SignalWatch, EveryWaitAfterAnEndSignalEndsWithTheFirstOne) {
  SignalWatch watch;
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  EXPECT_EQ(terminated_by(watch), SIGTERM);
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  EXPECT_EQ(terminated_by(watch), SIGTERM);
}

TEST(SignalWatch, LeavesNoDefaultHandlerForALibraryToReplace) {
  SignalWatch watch;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH}) {
    struct sigaction action{};
    ASSERT_EQ(sigaction(sig, nullptr, &action), 0);
    EXPECT_NE(action.sa_handler, SIG_DFL) << sig;
    EXPECT_NE(action.sa_handler, SIG_IGN) << sig;
  }
}

// The exit status of `body` run in a child process (128 + signal when a
// signal killed it).
int status_of_child(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class StuckProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    temporary_ = fs::temp_directory_path() / ("pelm-stuck-" + std::to_string(::getpid()));
    std::ofstream(temporary_) << "half a frame";
  }
  void TearDown() override { fs::remove(temporary_); }

  // The program's own watch, then a read that never returns: no wait of
  // the watch runs again.
  [[noreturn]] void stuck_in_a_read(int ready_fd) {
    ExitCleanup cleanup;
    cleanup.keep_temporary(temporary_.string());
    SignalWatch watch(cleanup);
    int never[2];
    if (::pipe(never) != 0) ::_exit(2);
    (void)!::write(ready_fd, "r", 1);
    char byte;
    (void)!::read(never[0], &byte, 1);
    ::_exit(3);
  }

  fs::path temporary_;
};

// SIGINT then SIGTERM, as when Ctrl-C is followed by a kill. (Signals that
// are pending together are taken lowest number first.)
TEST_F(StuckProgram, EndsWithTheFirstSignalAndLeavesNoTemporary) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    stuck_in_a_read(ready[1]);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::kill(pid, SIGINT);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_FALSE(fs::exists(temporary_));
}

// Once the program's watch is gone, on the way out of the program, a late
// signal can neither kill the process nor run a handler.
TEST(ProgramSignalWatch, KeepsTheSignalsBlockedAfterItHasGone) {
  const int status = status_of_child([] {
    ExitCleanup cleanup;
    { SignalWatch watch(cleanup); }
    ::raise(SIGTERM);
    ::raise(SIGINT);
  });
  EXPECT_EQ(status, 0);
}

// Two pseudo-terminals: one as the operator's terminal, one as the serial
// line, each put in the program's modes after their own were registered.
class EmergencyPutBack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&terminal_master_, &terminal_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::openpty(&line_master_, &line_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(terminal_, &terminal_modes_), 0);
    ASSERT_EQ(tcgetattr(line_, &line_modes_), 0);
    reset_fd_ = ::open(::ttyname(terminal_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(reset_fd_, 0);
    cleanup_.keep_terminal(terminal_, terminal_modes_, "RESET", reset_fd_);
    cleanup_.keep_line(line_, line_modes_);
    for (int fd : {terminal_, line_}) {
      termios raw{};
      tcgetattr(fd, &raw);
      cfmakeraw(&raw);
      raw.c_iflag |= IXON;  // as curses' cbreak mode leaves it
      ASSERT_EQ(tcsetattr(fd, TCSANOW, &raw), 0);
    }
  }
  void TearDown() override {
    for (int fd : {terminal_master_, terminal_, line_master_, line_, reset_fd_}) ::close(fd);
  }

  static bool same_modes(int fd, const termios& expected) {
    termios now{};
    tcgetattr(fd, &now);
    return now.c_iflag == expected.c_iflag && now.c_oflag == expected.c_oflag && now.c_lflag == expected.c_lflag &&
           now.c_cflag == expected.c_cflag;
  }
  std::string terminal_output() const {
    char buffer[256];
    const int flags = ::fcntl(terminal_master_, F_GETFL);
    ::fcntl(terminal_master_, F_SETFL, flags | O_NONBLOCK);
    const ssize_t n = ::read(terminal_master_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
  }

  ExitCleanup cleanup_;
  int terminal_master_ = -1, terminal_ = -1, line_master_ = -1, line_ = -1, reset_fd_ = -1;
  termios terminal_modes_{}, line_modes_{};
};

TEST_F(EmergencyPutBack, GivesTheModesBackAndResetsTheTerminal) {
  cleanup_.put_back();
  EXPECT_TRUE(same_modes(terminal_, terminal_modes_));
  EXPECT_TRUE(same_modes(line_, line_modes_));
  EXPECT_EQ(terminal_output(), "RESET");
}

TEST_F(EmergencyPutBack, ResetReachesATerminalWhoseOutputWasStopped) {
  ASSERT_EQ(::write(terminal_, "screen", 6), 6);
  ASSERT_EQ(::write(terminal_master_, "\x13", 1), 1);  // Ctrl-S from the keyboard
  // Typed input reaches the line discipline a moment later.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Nothing more goes out now: a write would wait (here it fails instead).
  ::fcntl(terminal_, F_SETFL, ::fcntl(terminal_, F_GETFL) | O_NONBLOCK);
  EXPECT_LT(::write(terminal_, "held", 4), 0);
  EXPECT_EQ(terminal_output(), "screen");
  cleanup_.put_back();
  EXPECT_EQ(terminal_output(), "RESET");
}

TEST_F(EmergencyPutBack, ForgottenPartsAreLeftAlone) {
  cleanup_.forget_terminal();
  cleanup_.forget_line(line_);
  cleanup_.put_back();
  EXPECT_FALSE(same_modes(terminal_, terminal_modes_));
  EXPECT_FALSE(same_modes(line_, line_modes_));
  EXPECT_EQ(terminal_output(), "");
}

}  // namespace
}  // namespace pelm
