// The real program in a real terminal, treated as a hostile user and a
// failing machine would: files that are not files, end signals wherever the
// program is, a save killed half-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pelm_in_terminal.h"
#include "support/tmux_session.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The program in tmux, inside a shell that notes the terminal's modes
// before it starts and after it has ended, so a test can tell that they
// were given back.
class HostileTerminal : public PelmInTerminal {
 protected:
  void start() {
    const std::string script = "stty -g >modes.before; \"$0\" --simulate; s=$?; stty -g >modes.after; exit $s";
    run({"sh", "-c", script, pelm_binary()});
  }
  // The program's process, below the shells that run it in the pane.
  pid_t program_pid() const {
    std::string pid = pelm_->pane_format("#{pane_pid}");
    for (int depth = 0; depth < 4 && !pid.empty(); ++depth) {
      std::string name;
      std::ifstream("/proc/" + pid + "/comm") >> name;
      if (name == "pelm") return std::stoi(pid);
      std::string child;
      std::ifstream("/proc/" + pid + "/task/" + pid + "/children") >> child;
      pid = child;
    }
    return 0;
  }
  // After the program has ended: the terminal is back in its own modes, on
  // its normal screen.
  void expect_terminal_given_back() const {
    EXPECT_EQ(contents_of(dir_ / "modes.after"), contents_of(dir_ / "modes.before"));
    EXPECT_NE(contents_of(dir_ / "modes.before"), "");
    EXPECT_EQ(pelm_->pane_format("#{alternate_on}"), "0");
  }
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".PELM.DAT.")) found.push_back(name);
    }
    return found;
  }
  // Waits, looking every millisecond, until a save has its temporary.
  bool wait_for_temporary() const {
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (temporaries().empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST_F(HostileTerminal, FifosForTheFilesAreReportedAndTheProgramGoesOn) {
  ASSERT_EQ(::mkfifo((dir_ / "PELM.DAT").c_str(), 0666), 0);
  fs::remove(dir_ / "pelminfo.doc");
  ASSERT_EQ(::mkfifo((dir_ / "pelminfo.doc").c_str(), 0666), 0);
  start();
  ASSERT_TRUE(pelm_->wait_for("PRESS SPACE TO CONTINUE", kGenerous)) << pelm_->capture();
  pelm_->type("i");  // the help from the title screen
  ASSERT_TRUE(pelm_->wait_for(" 75  2860")) << pelm_->capture();
  ASSERT_TRUE(pelm_->wait_for("press any key to return to menu"));
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?")) << pelm_->capture();
  const struct {
    const char* choice;
    const char* report;
  } steps[] = {{"2", " 75  2270"}, {"3", " 75  2270"}, {"5", " 75  2860"}, {"1", " 75  1650"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.choice);
    choose(step.choice);
    ASSERT_TRUE(pelm_->wait_for(step.report)) << pelm_->capture();
    pelm_->press("Enter");
    ASSERT_TRUE(pelm_->wait_for("choice?")) << pelm_->capture();
  }
  end_program();
  EXPECT_TRUE(fs::is_fifo(dir_ / "PELM.DAT"));
  expect_terminal_given_back();
}

TEST_F(HostileTerminal, SecondEndSignalChangesNothing) {
  start();
  to_menu();
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  ::kill(pid, SIGTERM);  // the first may already have ended it
  EXPECT_EQ(pelm_->wait_exit(kGenerous), 128 + SIGINT);
  expect_terminal_given_back();
}

// With its output stopped (Ctrl-S), the program blocks in a write to the
// terminal once the terminal's buffer is full: no wait of its own runs.
TEST_F(HostileTerminal, EndSignalEndsAProgramStuckInAWrite) {
  start();
  to_menu();
  pelm_->press("C-s");
  for (int k = 0; k < 40; ++k) choose("5");  // pages of help, then more
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  // Until its main thread waits elsewhere than in poll(); a kernel that
  // does not tell ("0") leaves only the time it was given.
  std::string where;
  for (const auto deadline = std::chrono::steady_clock::now() + kGenerous;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    std::ifstream("/proc/" + std::to_string(pid) + "/wchan") >> where;
    if (!where.empty() && where.find("poll") == std::string::npos) break;
  }
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(pelm_->wait_exit(kGenerous), 128 + SIGTERM) << "stuck in " << where;
  pelm_->press("C-q");
  expect_terminal_given_back();
}

TEST_F(HostileTerminal, EndDuringASaveKeepsTheOldFrameAndAKilledSaveLeavesNothingForLong) {
  std::string old_frame;
  for (int k = 0; k < 160; ++k) old_frame += " 7 \r\n";
  std::ofstream(dir_ / "PELM.DAT", std::ios::binary) << old_frame;

  start();
  to_menu();
  choose("1");
  ASSERT_TRUE(wait_for_temporary());
  ASSERT_EQ(::kill(program_pid(), SIGTERM), 0);
  EXPECT_EQ(pelm_->wait_exit(kGenerous), 128 + SIGTERM);
  expect_terminal_given_back();
  EXPECT_EQ(contents_of(dir_ / "PELM.DAT"), old_frame);
  EXPECT_TRUE(temporaries().empty());

  start();
  to_menu();
  choose("1");
  ASSERT_TRUE(wait_for_temporary());
  const std::vector<std::string> litter = temporaries();
  ASSERT_EQ(::kill(program_pid(), SIGKILL), 0);
  EXPECT_EQ(pelm_->wait_exit(kGenerous), 128 + SIGKILL);
  EXPECT_EQ(temporaries(), litter);  // nothing can run on a SIGKILL
  EXPECT_EQ(contents_of(dir_ / "PELM.DAT"), old_frame);

  start();
  to_menu();
  choose("1");
  ASSERT_TRUE(pelm_->wait_for("PRESS RETURN TO CONTINUE")) << pelm_->capture();
  EXPECT_TRUE(temporaries().empty());
  EXPECT_NE(contents_of(dir_ / "PELM.DAT"), old_frame);
  return_and_end();
}

}  // namespace
}  // namespace pelm::testing
