// The real program in a real terminal: build/pelm in an 80 x 25 tmux pane,
// with its built-in sensor or against pelm-sensor, typed at and read back as
// an operator would.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pelm_in_terminal.h"
#include "support/sensor_program.h"
#include "support/tmux_session.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

// Tests here work as an operator would: they start pelm in the pane, wait for a text on the
// screen, then type the next key. The wait before a key or a check matters, since the screen
// changes only when the program gets round to it. The frame file count below hides the base's, so
// tests of this class get the stricter one.
class ProgramInTerminal : public PelmInTerminal {
 protected:
  // Counted as the base counts them, and every line must end in CR.
  int lines_of_frame_file() const {
    const std::vector<std::string> lines = lines_of(dir_ / "PELM.DAT");
    // EXPECT, not ASSERT: a fatal assertion returns without a value and would not compile in a
    // function returning int.
    for (const std::string& line : lines) EXPECT_TRUE(line.ends_with('\r')) << line;
    return static_cast<int>(lines.size());
  }
};

TEST_F(ProgramInTerminal, TitleScreenMenuAndEnd) {
  start({"--simulate"});
  ASSERT_TRUE(pelm_->wait_for("INITIALIZATION COMPLETED", kGenerous)) << pelm_->capture();
  // Read as char32_t so that 79 counts characters; in UTF-8 each block takes three bytes. The last
  // of the 80 columns holds no block.
  EXPECT_EQ(pelm_->row(0), std::u32string(79, U'█'));
  EXPECT_EQ(row(5).substr(29, 19), "PELM TACTILE SENSOR");
  EXPECT_EQ(row(7).substr(31, 14), "DRIVER PROGRAM");
  EXPECT_EQ(row(9).substr(14, 50), "FOR KVX 310Q TACTILE SENSOR WITH REV 1.162 SOFWARE");
  EXPECT_EQ(row(19).substr(14, 49), "PRESS SPACE TO CONTINUE OR I FOR MORE INFORMATION");
  EXPECT_EQ(pelm_->row(22), std::u32string(79, U'█'));

  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?"));
  EXPECT_EQ(row(4), std::string(19, ' ') + "Program for the Pelm Tactile Sensor");
  EXPECT_EQ(row(16), std::string(14, ' ') + "6) End program");
  // The cursor shows where the entry goes, and only there.
  EXPECT_EQ(pelm_->pane_format("#{cursor_flag} #{cursor_y} #{cursor_x}"), "1 18 34");
  // The menu ends at 6, so 9 is refused, and the menu must still take the entry that ends the
  // program.
  choose("9");
  ASSERT_TRUE(pelm_->wait_for("Illegal Entry, Please try again"));
  end_program();
}

TEST_F(ProgramInTerminal, HelpFromTheTitleScreenAndTheMenu) {
  start({"--simulate"});
  ASSERT_TRUE(pelm_->wait_for("PRESS SPACE TO CONTINUE", kGenerous));
  pelm_->type("i");
  ASSERT_TRUE(pelm_->wait_for("press any key to cont")) << pelm_->capture();
  EXPECT_EQ(row(0), "PELM TACTILE SENSOR DRIVER PROGRAM - OPERATOR'S HELP");
  EXPECT_EQ(row(21), "");
  EXPECT_EQ(row(22), "press any key to cont");
  // Page on until the end; the menu follows at once.
  for (int page = 0; page < 20 && !pelm_->capture().empty() && pelm_->capture().find("return to menu") == std::string::npos; ++page) {
    pelm_->type(" ");
    // This shorter text fits the prompt of an inner page and of the last one; the loop's condition
    // tells them apart.
    ASSERT_TRUE(pelm_->wait_for([](const std::string& s) {
      return s.find("press any key to") != std::string::npos;
    }));
  }
  // The loop also stops after 20 pages, so this makes sure that it stopped at the last page.
  ASSERT_TRUE(pelm_->wait_for("press any key to return to menu"));
  pelm_->type("x");
  ASSERT_TRUE(pelm_->wait_for("choice?")) << pelm_->capture();

  // Read to its end before, the help must open at its first page again, with the prompt to go on.
  choose("5");
  ASSERT_TRUE(pelm_->wait_for("OPERATOR'S HELP"));
  EXPECT_EQ(row(22), "press any key to cont");
}

TEST_F(ProgramInTerminal, SaveCompareMeasureAndReliefAgainstPelmSensor) {
  SensorProgram sensor({"--angle", "20", "--offset", "2", "--seed", "7"});
  const std::string device = sensor.first_line();
  // rfind from position 0 can match only at the start, so this is a test for the prefix.
  ASSERT_EQ(device.rfind("/dev/", 0), 0U) << device;
  start({"--port", device});
  to_menu();

  // The scan comes first because choices 3 and 2 need the PELM.DAT it saves.
  choose("1");
  ASSERT_TRUE(pelm_->wait_for("PRESS RETURN TO CONTINUE")) << pelm_->capture();
  EXPECT_EQ(pelm_->row(0).substr(0, 1), U"┌");
  // The number at the right is the screen row less one: 0 on row 1, 15 on row 16.
  EXPECT_EQ(row(1).substr(23), "??  0");
  EXPECT_EQ(row(16).substr(23), "??  15");
  EXPECT_EQ(lines_of_frame_file(), 160);
  // The prompt names Return, but another key must bring the menu back too.
  pelm_->type("q");

  ASSERT_TRUE(pelm_->wait_for("choice?"));
  choose("3");
  ASSERT_TRUE(pelm_->wait_for("TOLERANCE VALUE (IN %) ?"));
  pelm_->type("five");
  pelm_->press("Enter");  // not a number: asked again
  pelm_->type("5");
  pelm_->press("Enter");
  ASSERT_TRUE(pelm_->wait_for("THE PART IS")) << pelm_->capture();
  EXPECT_EQ(row(4).substr(39, 18), "AREA OF GOOD PART:");
  // The 5 percent typed in is shown as a fraction, 5 / 100, without a leading zero.
  EXPECT_EQ(row(8).substr(39), "TOLERANCE: .05");
  EXPECT_NE(row(10).find("WITHIN TOLERANCE"), std::string::npos);
  EXPECT_EQ(row(21).substr(1), "PRESS RETURN TO CONTINUE");
  pelm_->press("Enter");

  ASSERT_TRUE(pelm_->wait_for("choice?"));
  choose("4");
  ASSERT_TRUE(pelm_->wait_for("return to continue")) << pelm_->capture();
  // Only the labels and the unit are checked; the figures are not compared with the sensor's angle
  // and offset.
  EXPECT_EQ(row(6).substr(39, 18), "Angle of rotation ");
  EXPECT_EQ(row(8).substr(39, 14), "Center offset ");
  EXPECT_NE(row(8).find(" inches"), std::string::npos);
  pelm_->type(" ");

  ASSERT_TRUE(pelm_->wait_for("choice?"));
  choose("2");
  ASSERT_TRUE(pelm_->wait_for("PRESS RETURN TO CONT")) << pelm_->capture();
  std::size_t dots = 0;
  for (int r = 1; r < 25; ++r) {
    // Counts braille characters with at least one dot set, not single dots: U+2800 is the blank
    // pattern and is left out.
    for (char32_t c : pelm_->row(r)) dots += (c > U'\u2800' && c <= U'\u28FF') ? 1 : 0;
  }
  EXPECT_GT(dots, 100U) << pelm_->capture();
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?"));
  end_program();
}

TEST_F(ProgramInTerminal, LineThatGoesDeadIsReportedAndInitializationFails) {
  // Under a name that goes with the line, so that a scan after the hang-up
  // cannot open another test's sensor on the pty's reused number.
  const std::string device = (dir_ / "ttyUSB0").string();
  // 50 ends the line during the start-up; a sensor given 200 gets through it and fails in the
  // first scan.
  SensorProgram sensor({"--fast", "--hangup-after", "50", "--link", device});
  // The path is known already; reading the line holds pelm back until the sensor has spoken.
  sensor.first_line();
  start({"--port", device});
  ASSERT_TRUE(pelm_->wait_for("INITIALIZATION FAILED", kGenerous)) << pelm_->capture();
  // Code 57 at 1270 is a line lost after a successful open; a failed open shows 68 at 1230.
  EXPECT_EQ(row(18).substr(0, 10), " 57  1270 ");
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?"));
  choose("4");  // the port is gone: the scan is reported and no result shown
  ASSERT_TRUE(pelm_->wait_for("return to continue")) << pelm_->capture();
  // Checked only after the prompt has appeared, as a screen not yet drawn would pass too.
  EXPECT_EQ(pelm_->capture().find("Angle of rotation"), std::string::npos);
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?"));
  end_program();
}

TEST_F(ProgramInTerminal, CtrlCEndsTheWaitForASilentSensor) {
  SensorProgram sensor({"--silent"});
  const std::string device = sensor.first_line();
  start({"--port", device});
  // Ctrl-C must arrive during the wait for the sensor, so the start-up has to be on the screen
  // first.
  ASSERT_TRUE(pelm_->wait_for("INITIALIZING SENSOR", kGenerous));
  pelm_->press("C-c");
  // 128 plus the signal's number, 2 for SIGINT, is the shell's status for a program ended by a
  // signal.
  EXPECT_EQ(pelm_->wait_exit(kGenerous), 128 + 2);
}

TEST_F(ProgramInTerminal, PortThatCannotBeOpened) {
  start({"--port", (dir_ / "no-such-device").string()});
  ASSERT_TRUE(pelm_->wait_for("INITIALIZATION FAILED", kGenerous)) << pelm_->capture();
  EXPECT_EQ(row(18).substr(0, 10), " 68  1230 ");
  // A failed start does not end the program: a key still leads to the menu, and the menu to a
  // normal end.
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?"));
  end_program();
}

}  // namespace
}  // namespace pelm::testing
