// What the operator reads when the sensor port fails, in a real terminal:
// the report as it always was, and beside it, on the message line, what
// failed, on which device, why, and what to do; and the port taken up again
// once the sensor is there.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/pelm_in_terminal.h"
#include "support/sensor_program.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

// Rows below the 80 x 25 screen, enough for the longest message.
constexpr int kTallTerminal = 30;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PortMessages : public PelmInTerminal {
 protected:
  static constexpr gid_t kDialout = 20;  // Debian's group of the serial ports

  // The device gets `group` (as root) and only `allowed`; run by its owner,
  // the owner is allowed nothing.
  static void deny(const std::string& device, gid_t group, fs::perms allowed) {
    if (geteuid() != 0) {
      fs::permissions(device, fs::perms::none);
      return;
    }
    ASSERT_EQ(::chown(device.c_str(), static_cast<uid_t>(-1), group), 0);
    fs::permissions(device, allowed);
  }
  // As root the command runs as nobody, in no group, so the device's own
  // permissions decide.
  static std::vector<std::string> as_nobody(std::vector<std::string> command) {
    if (geteuid() == 0) command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    return command;
  }

  // The start-up failed with `report` on the row below the blinking
  // message, and the message line holds every one of `words`.
  void expect_failed_start(const std::string& report, const std::vector<std::string>& words) {
    ASSERT_TRUE(pelm_->wait_for("INITIALIZATION FAILED", kGenerous)) << pelm_->capture();
    EXPECT_EQ(row(18).substr(0, report.size()), report) << pelm_->capture();
    const std::string message = rows_from(25);
    for (const std::string& part : words) EXPECT_TRUE(contains(message, part)) << part << " in: " << message;
    // The screen itself is as it always was: the message is below it.
    EXPECT_TRUE(row(24).empty()) << pelm_->capture();
  }
};

TEST_F(PortMessages, EachCauseOfAFailedOpenHasItsCodeAndItsWords) {
  SensorProgram sensor({"--fast"});
  const std::string pty = sensor.first_line();
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    std::function<std::vector<std::string>()> command;  // pelm and its arguments
    std::string report;
    std::vector<std::string> words;
  };
  int held = -1;
  const Case cases[] = {
      {"not found", [&] { return std::vector<std::string>{pelm_binary(), "--port", (dir_ / "ttyUSB9").string()}; },
       " 68  1230 ",
       {"cannot open " + (dir_ / "ttyUSB9").string() + ": No such file or directory", "--port",
        "pelm ports or ls /dev/serial/by-id"}},
      {"not a serial device", [&] { return std::vector<std::string>{pelm_binary(), "--port", "/dev/null"}; },
       " 68  1230 ", {"cannot use /dev/null: not a serial port", "--port"}},
      {"busy",
       [&] {
         // Another program holds the line, by the lock serial programs take.
         held = ::open(pty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
         EXPECT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
         return std::vector<std::string>{pelm_binary(), "--port", pty};
       },
       " 68  1230 ", {"cannot open " + pty + ": locked by another program", "Another program holds it"}},
      {"its own terminal",
       [&] { return std::vector<std::string>{"sh", "-c", "exec \"$0\" --port \"$(tty)\"", pelm_binary()}; },
       " 68  1230 ", {"it is the terminal pelm runs in", "--port"}},
      {"permission denied, the group may not read and write",
       [&] {
         // The device is the superuser's, its group may do nothing with it,
         // and the program runs as nobody; run by its owner, the device
         // allows its owner nothing.
         deny(pty, 0, fs::perms::owner_read | fs::perms::owner_write);
         return as_nobody({pelm_binary(), "--port", pty});
       },
       " 70  1230 ",
       {"cannot open " + pty + ": Permission denied", "no read and write access (mode 0", "udev rule",
        "GROUP=\"dialout\", MODE=\"0660\"", "usermod -aG dialout"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c.command(), rows(kTallTerminal));
    expect_failed_start(c.report, c.words);
    if (held >= 0) ::close(held);
    held = -1;
  }
  // A group that may read and write the device is the one to join.
  if (!root) return;
  deny(pty, kDialout, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
  run(as_nobody({pelm_binary(), "--port", pty}), rows(kTallTerminal));
  expect_failed_start(" 70  1230 ", {"Add your user to the group dialout (sudo usermod -aG dialout $USER), then log "
                                     "out and in again"});
  EXPECT_FALSE(contains(rows_from(25), "udev")) << rows_from(25);
}

// The commands for scripts say what to do about a port they may not open
// in the words of the message line, on one line of standard error.
TEST_F(PortMessages, TheCommandsSayWhatToDoAboutAPortWithoutPermission) {
  SensorProgram sensor({"--fast"});
  const std::string pty = sensor.first_line();
  deny(pty, 0, fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(dir_, fs::perms::all);  // nobody may write the recording here
  const std::vector<std::vector<std::string>> commands = {
      {"scan", "--port", pty},
      {"edge", "--port", pty},
      {"record", "--port", pty, "-n", "1", "-o", "r.csv"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> command = {pelm_binary()};
    command.insert(command.end(), args.begin(), args.end());
    TmuxSession::Setup wide;
    wide.width = 400;
    run(as_nobody(command), wide);
    EXPECT_EQ(pelm_->wait_exit(kGenerous), 3);
    const std::string said = pelm_->capture();
    for (const std::string& part : {"cannot open " + pty + ": Permission denied. The device gives its group ",
                                   std::string("no read and write access"), std::string("a udev rule in /etc/udev/rules.d such as KERNEL=="),
                                   std::string("GROUP=\"dialout\", MODE=\"0660\""),
                                   std::string("then sudo usermod -aG dialout $USER, and log out and in again")}) {
      EXPECT_TRUE(contains(said, part)) << part << " in: " << said;
    }
  }
}

// On a terminal of 25 rows the message covers the last rows of the screen
// until the next key; a scan from the menu opens the port again and says
// the same.
TEST_F(PortMessages, OnTwentyFiveRowsTheMessageCoversTheFootUntilAKey) {
  start({"--port", (dir_ / "ttyUSB9").string()});
  ASSERT_TRUE(pelm_->wait_for("INITIALIZATION FAILED", kGenerous)) << pelm_->capture();
  EXPECT_EQ(row(18).substr(0, 10), " 68  1230 ");
  EXPECT_EQ(row(23).rfind("cannot open " + (dir_ / "ttyUSB9").string(), 0), 0U) << pelm_->capture();
  EXPECT_TRUE(contains(row(23) + " " + row(24), "ls /dev/serial/by-id")) << pelm_->capture();
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?")) << pelm_->capture();
  EXPECT_EQ(pelm_->capture().find("cannot open"), std::string::npos) << pelm_->capture();

  choose("1");
  ASSERT_TRUE(pelm_->wait_for("PRESS RETURN TO CONTINUE")) << pelm_->capture();
  EXPECT_EQ(row(18), " 68  1680");
  EXPECT_TRUE(contains(row(23), "No such file or directory")) << pelm_->capture();
  return_and_end();
}

TEST_F(PortMessages, ASilentSensorEndsTheStartUpWithinItsTimeLimit) {
  SensorProgram sensor({"--silent"});
  const std::string device = sensor.first_line();
  const fs::path log = dir_ / "pelm.log";
  start({"--port", device, "--timeout", "2", "--log", log.string()}, rows(kTallTerminal));
  ASSERT_TRUE(pelm_->wait_for("Waiting for the sensor on " + device + ": no answer for 1 s (gives up after 2 s)",
                              kGenerous))
      << pelm_->capture();
  EXPECT_TRUE(contains(rows_from(25), "Ctrl-C ends pelm"));
  expect_failed_start(" 24  1270 ", {"no answer from " + device + ": nothing came for 2 s", "--timeout"});
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?"));
  choose("6");
  ASSERT_EQ(pelm_->wait_exit(kGenerous), 0);
  const std::vector<std::string> lines = lines_of(log);
  ASSERT_GE(lines.size(), 4U);
  EXPECT_TRUE(lines[0].ends_with(" open device=" + device)) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" report code=24 step=1270 device=" + device +
                                 " what=\"no answer from\" reason=\"nothing came for 2 s\""))
      << lines[1];
  EXPECT_TRUE(lines[2].ends_with(" scan device=" + device + " bytes=0 result=failed")) << lines[2];
  EXPECT_TRUE(lines.back().ends_with(" close device=" + device)) << lines.back();
}

// The adapter plugged in after a start without it: choice 1 takes it up.
TEST_F(PortMessages, ASensorAttachedAfterAFailedStartIsScannedFromTheMenu) {
  const fs::path link = dir_ / "ttyUSB0";
  const fs::path log = dir_ / "pelm.log";
  start({"--port", link.string(), "--log", log.string()}, rows(kTallTerminal));
  expect_failed_start(" 68  1230 ", {"No such file or directory"});
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?"));

  SensorProgram sensor({"--fast"});
  fs::create_symlink(sensor.first_line(), link);
  choose("1");
  ASSERT_TRUE(pelm_->wait_for("PRESS RETURN TO CONTINUE")) << pelm_->capture();
  EXPECT_EQ(row(18), "");  // no report
  EXPECT_EQ(lines_of_frame_file(), 160);
  pelm_->press("Enter");
  ASSERT_TRUE(pelm_->wait_for("choice?"));
  choose("6");
  ASSERT_EQ(pelm_->wait_exit(kGenerous), 0);

  const std::vector<std::string> lines = lines_of(log);
  const std::vector<std::string> events = {
      " report code=68 step=1230 device=" + link.string(), " scan device=" + link.string() + " bytes=0 result=failed",
      " open device=" + link.string(), " scan device=" + link.string() + " bytes=160 result=complete",
      " save file=PELM.DAT", " close device=" + link.string()};
  ASSERT_EQ(lines.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) EXPECT_TRUE(contains(lines[i], events[i])) << lines[i];
}

// The adapter pulled out mid-scan and a new one put in under the same name.
TEST_F(PortMessages, AfterAHangUpANewSensorOnTheSameDeviceIsTakenUp) {
  const fs::path link = dir_ / "ttyUSB0";
  SensorProgram first({"--fast", "--hangup-after", "200"});
  fs::create_symlink(first.first_line(), link);
  start({"--port", link.string()}, rows(kTallTerminal));
  ASSERT_TRUE(pelm_->wait_for("INITIALIZATION COMPLETED", kGenerous)) << pelm_->capture();
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?"));
  choose("1");
  ASSERT_TRUE(pelm_->wait_for("PRESS RETURN TO CONTINUE")) << pelm_->capture();
  EXPECT_EQ(row(18), " 57  1720");
  EXPECT_TRUE(contains(rows_from(25), "lost the line to " + link.string() + ": the device hung up"))
      << pelm_->capture();
  pelm_->press("Enter");
  ASSERT_TRUE(pelm_->wait_for("choice?"));

  SensorProgram second({"--fast"});
  fs::remove(link);
  fs::create_symlink(second.first_line(), link);
  choose("1");
  ASSERT_TRUE(pelm_->wait_for("PRESS RETURN TO CONTINUE")) << pelm_->capture();
  EXPECT_EQ(row(18), "");
  EXPECT_EQ(lines_of_frame_file(), 160);
  return_and_end();
}

TEST_F(PortMessages, AMissingHelpFileSaysWhereItWasLookedFor) {
  fs::remove(dir_ / "pelminfo.doc");
  start({"--simulate"}, rows(kTallTerminal));
  ASSERT_TRUE(pelm_->wait_for("PRESS SPACE TO CONTINUE", kGenerous));
  pelm_->type("i");
  ASSERT_TRUE(pelm_->wait_for("press any key to return to menu")) << pelm_->capture();
  EXPECT_TRUE(contains(pelm_->capture(), " 53  2860"));
  const std::string message = rows_from(25);
  EXPECT_TRUE(contains(message, "cannot open " + (dir_ / "pelminfo.doc").string() +
                                    ": neither in the current folder nor installed as "))
      << message;
  EXPECT_TRUE(contains(message, "Start pelm in the folder that holds pelminfo.doc, or copy it there")) << message;
}

TEST_F(PortMessages, ALogThatCannotBeWrittenIsToldOnceAndTheProgramGoesOn) {
  const fs::path log = dir_ / "no-such-folder" / "pelm.log";
  start({"--simulate", "--log", log.string()}, rows(kTallTerminal));
  ASSERT_TRUE(pelm_->wait_for("INITIALIZATION COMPLETED", kGenerous)) << pelm_->capture();
  EXPECT_TRUE(contains(rows_from(25), "cannot open the log " + log.string() + ": No such file or directory"))
      << pelm_->capture();
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?"));
  choose("1");
  ASSERT_TRUE(pelm_->wait_for("PRESS RETURN TO CONTINUE", kGenerous)) << pelm_->capture();
  EXPECT_EQ(lines_of_frame_file(), 160);
  EXPECT_FALSE(contains(pelm_->capture(), "the log")) << pelm_->capture();
  return_and_end();
}

}  // namespace
}  // namespace pelm::testing
