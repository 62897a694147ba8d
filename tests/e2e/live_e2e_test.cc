// pelm live and pelm record as the operator runs them: the view in a real
// terminal (tmux), recordings made from pelm-sensor with no terminal, cut
// short by Ctrl-C or a lost line, and played back through pelm-sensor.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "files/binary_file.h"
#include "picture/png_file.h"
#include "picture/screen_renderer.h"
#include "support/sensor_program.h"
#include "storage/recording.h"
#include "support/tmux_session.h"
#include "support/test_support.h"

// POSIX leaves this declaration to the program. posix_spawn below passes it on, so pelm runs in
// the test's own environment.
extern char** environ;

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kGenerous = std::chrono::seconds(15);

// build/pelm run with its stderr on a pipe and nothing on stdin.
class PelmProgram {
 public:
  // `dir` becomes the program's working folder, so a bare name such as rec.csv in `args` lands
  // there.
  explicit PelmProgram(std::vector<std::string> args, const fs::path& dir) {
    args.insert(args.begin(), std::string(PELM_BINARY_DIR) + "/pelm");
    int err[2];
    // With O_CLOEXEC the child keeps neither original end. Its stderr is the copy made by dup2,
    // which does not inherit the flag.
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The file actions run in the child before the program is loaded, so a relative program path
    // would be looked up from `dir`.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // The pointers refer into the strings of `args`, which must stay unchanged until the spawn.
    // The null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    err_ = err[0];
  }
  ~PelmProgram() {
    // wait_exit sets pid_ to -1 once the child is reaped. The check matters because kill with -1
    // would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    ::close(err_);
  }
  // Sends `sig` if one is given, then blocks until the program ends. A normal exit gives its
  // status, a death by signal 128 plus the number: 130 for an unhandled SIGINT. Call it once only,
  // as pid_ is -1 afterwards and waitpid would then take any child.
  int wait_exit(int sig = 0) {
    if (sig != 0) kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Reads until the write end is closed, so it blocks while the program runs and belongs after
  // wait_exit. What was written before the exit is still in the pipe. This works because the
  // constructor closed the parent's copy of the write end; with that open, the end would never
  // come.
  std::string stderr_text() {
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(err_, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
};

// Gives each test a fresh folder to run its programs in. Programs are locals of the test bodies,
// so their destructors have run before TearDown removes the folder.
class LiveEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "pelm_live_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file that does not exist yet reads as an empty string, which lets wait_for_lines start
  // looking before the program has created it.
  std::string text_of(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Looks every 50 ms until the file holds `lines` line ends.
  bool wait_for_lines(const std::string& name, long lines) const {
    // Counts the sleeps, not the clock: 15 s in steps of 50 ms is 300 looks, and the time spent
    // reading comes on top.
    for (auto waited = 0ms; waited < kGenerous; waited += 50ms) {
      const std::string text = text_of(name);
      if (std::count(text.begin(), text.end(), '\n') >= lines) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  fs::path dir_;
};

TEST_F(LiveEndToEnd, TheLiveViewShowsTheMapAndEndsWithQ) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession::Setup setup;
  setup.working_dir = dir_;
  setup.height = 26;  // a row for the message line
  TmuxSession live({std::string(PELM_BINARY_DIR) + "/pelm", "live", "--simulate"}, setup);
  // The digit is part of the text waited for, so the test goes on only when a rate of five point
  // something is shown, not at the first drawing.
  ASSERT_TRUE(live.wait_for("Frames per second 5.", kGenerous)) << live.capture();
  const std::string screen = live.capture();
  EXPECT_NE(screen.find("PELM LIVE VIEW"), std::string::npos);
  EXPECT_NE(screen.find("Contact area"), std::string::npos);
  EXPECT_NE(screen.find("Angle of rotation"), std::string::npos);
  // Two corners and 20 columns make 22 characters. With the top edge in row 0 and the bottom edge
  // in row 17, the map has 16 rows.
  EXPECT_EQ(live.row(0).substr(0, 22), U"┌────────────────────┐");
  // Row 16 is the last map row. Column 21 is the right edge, followed by the legend's block for
  // level 15.
  EXPECT_EQ(live.row(16).substr(21, 8), U"│ ██  15");
  EXPECT_EQ(live.row(17).substr(0, 1), U"└");
  live.type("s");
  // The message shows that the save is done, so PELM.DAT can be read after quitting.
  ASSERT_TRUE(live.wait_for("the frame shown is saved to PELM.DAT")) << live.capture();
  live.type("q");
  EXPECT_EQ(live.wait_exit(kGenerous), 0);
  const std::string saved = text_of("PELM.DAT");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 160);
}

// F12 saves the live screen as it does everywhere else, and the view goes
// on.
TEST_F(LiveEndToEnd, F12SavesThePictureOfTheLiveView) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  try {
    // The result is dropped: the call only finds out whether the fonts can be loaded, and the test
    // skips if not.
    load_console_fonts();
  } catch (const Error& e) {
    GTEST_SKIP() << e.what();
  }
  TmuxSession::Setup setup;
  setup.working_dir = dir_;
  setup.height = 26;  // a row for the message line
  TmuxSession live({std::string(PELM_BINARY_DIR) + "/pelm", "live", "--simulate"}, setup);
  ASSERT_TRUE(live.wait_for("Frames per second", kGenerous)) << live.capture();
  live.press("F12");
  std::optional<fs::path> picture;
  for (auto waited = 0ms; !picture && waited < kGenerous; waited += 50ms) {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("pelm-") && name.ends_with(".png")) picture = entry.path();
    }
    if (!picture) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(picture) << "no picture in " << dir_ << "\n" << live.capture();  // it appears whole, by a rename
  EXPECT_TRUE(live.wait_for("screen saved as " + picture->filename().string())) << live.capture();
  const Image image = decode_png(*read_binary_file(picture->string(), kAnyPicture));
  EXPECT_EQ(image.width(), 640);
  EXPECT_EQ(image.height(), 400);
  EXPECT_TRUE(live.wait_for("PELM LIVE VIEW")) << live.capture();
  live.type("q");
  EXPECT_EQ(live.wait_exit(kGenerous), 0);
}

TEST_F(LiveEndToEnd, CtrlCMidRecordingLeavesWholeLines) {
  SensorProgram sensor({"--seed", "3"});
  const std::string device = sensor.first_line();
  PelmProgram record({"record", "--port", device, "-o", "rec.csv"}, dir_);
  // Four line ends are the heading and three whole frames, hence the minimum of 3 below.
  ASSERT_TRUE(wait_for_lines("rec.csv", 4));
  // Half a frame on: the signal lands while a reply is on the line.
  std::this_thread::sleep_for(90ms);
  // Status 0 shows that the program handled the signal itself; being killed by it would give 130.
  EXPECT_EQ(record.wait_exit(SIGINT), 0);
  const std::string text = text_of("rec.csv");
  EXPECT_TRUE(text.ends_with("\n"));
  const std::vector<RecordedFrame> frames = parse_recording(text);
  EXPECT_GE(frames.size(), 3U);
  // One heading line and one line for each frame: a line left over from a frame cut short would
  // upset this count or the parsing.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(frames.size() + 1));
  EXPECT_NE(record.stderr_text().find("frames recorded to rec.csv (stopped by Ctrl-C)"), std::string::npos);
}

TEST_F(LiveEndToEnd, ALostSensorEndsTheRecordingWithStatus3) {
  SensorProgram sensor({"--fast", "--hangup-after", "500"});
  const std::string device = sensor.first_line();
  PelmProgram record({"record", "--port", device, "-o", "rec.csv"}, dir_);
  EXPECT_EQ(record.wait_exit(), 3);
  EXPECT_EQ(parse_recording(text_of("rec.csv")).size(), 3U);  // 500 bytes: three frames and a part
  const std::string said = record.stderr_text();
  // The whole of stderr is compared, so an additional message would fail the test too.
  EXPECT_EQ(said, "pelm record: the sensor was lost: lost the line to " + device +
                      ": the device hung up (error 57); rec.csv holds the 3 frames recorded\n");
}

TEST_F(LiveEndToEnd, PelmSensorReplaysARecordingFrameByFrame) {
  {
    // The block ends the first sensor and its recorder before the replay starts. By then first.csv
    // is complete, as the recorder has exited.
    SensorProgram sensor({"--fast", "--seed", "11"});
    PelmProgram record({"record", "--port", sensor.first_line(), "-n", "4", "-o", "first.csv"}, dir_);
    ASSERT_EQ(record.wait_exit(), 0);
  }
  // The sensor program is not given the test's folder, so it needs the full path, unlike the
  // recorder.
  SensorProgram replay({"--fast", "--replay", (dir_ / "first.csv").string()});
  // One frame more than the recording holds, to see the replay start over.
  PelmProgram record({"record", "--port", replay.first_line(), "-n", "5", "-o", "again.csv"}, dir_);
  ASSERT_EQ(record.wait_exit(), 0);
  const std::vector<RecordedFrame> first = parse_recording(text_of("first.csv"));
  const std::vector<RecordedFrame> again = parse_recording(text_of("again.csv"));
  // The loop below indexes `first` by k % 4, so all four frames must be there. For k = 4 that is
  // frame 0 again.
  ASSERT_EQ(first.size(), 4U);
  ASSERT_EQ(again.size(), 5U);
  for (std::size_t k = 0; k < again.size(); ++k) EXPECT_EQ(again[k].values, first[k % 4].values) << k;
  EXPECT_NE(first[0].values, first[1].values);  // the frames differ, so their order shows
}

}  // namespace
}  // namespace pelm::testing
