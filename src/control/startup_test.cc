/*
 * Runs the start-up on a scripted port and keyboard and checks the title cell by cell, the message
 * during the scan, the key that opens help and the report of a failed open. The fixture's menu has
 * just a help function, which counts its calls. A hook copies the screen when it is first
 * presented, since run_startup paints over the scan message before it returns. A test that wants
 * the scan to succeed queues a reply before it calls run.
 */
#include "control/startup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_program.h"

namespace pelm {
namespace {

constexpr char kBlock = '\xDB';

struct StartupRun : TestProgram {
  int help_calls = 0;
  MenuTable menu{};
  std::optional<Screen> while_scanning;  // the screen shown just before the scan

  StartupRun() {
    // Choices count from 1, the table from 0. Both callbacks hold a pointer to the fixture, which
    // must not move.
    menu[kHelpChoice - 1].function = [this](Program&) { ++help_calls; };
    keys.on_present = [this](const Screen& s) {
      // Later presents are ignored, so the copy stays that of the scan message.
      if (!while_scanning) while_scanning = s;
    };
  }
  void reply_one_frame() { port.replies.push_back(std::vector<std::uint8_t>(160, 9)); }
  void run(Key key) {
    keys.press(key);
    run_startup(program, menu);
  }
};

TEST(Startup, TitleScreenCellByCell) {
  StartupRun s;
  s.reply_one_frame();
  s.run(' ');

  const std::string full(79, kBlock);
  const std::string side = std::string(2, kBlock) + std::string(75, ' ') + std::string(2, kBlock);
  EXPECT_EQ(s.row_text(1), full);
  EXPECT_EQ(s.row_text(23), full);
  // The rows between the two full lines that carry no text of their own.
  for (int row : {2, 3, 4, 5, 7, 9, 11, 14, 15, 16, 17, 19, 21, 22}) {
    EXPECT_EQ(s.screen.text.row_bytes(row).substr(0, 79).substr(0, 2), std::string(2, kBlock)) << row;
    EXPECT_EQ(s.screen.text.row_bytes(row).substr(77, 2), std::string(2, kBlock)) << row;
  }
  EXPECT_EQ(s.row_text(4), side);
  // Columns count from 1, string offsets from 0.
  auto text_at = [&](int row, int col, std::size_t n) { return s.screen.text.row_bytes(row).substr(col - 1, n); };
  EXPECT_EQ(text_at(6, 30, 19), "PELM TACTILE SENSOR");
  EXPECT_EQ(text_at(8, 32, 14), "DRIVER PROGRAM");
  EXPECT_EQ(text_at(10, 15, 50), "FOR KVX 310Q TACTILE SENSOR WITH REV 1.162 SOFWARE");
  EXPECT_EQ(text_at(12, 30, 5), "BY:  ");
  EXPECT_EQ(text_at(13, 30, 5), "     ");
  // Five blanks from column 30 put the first letter at column 35; the version after it is left
  // unchecked.
  EXPECT_NE(s.screen.text.at(13, 35).ch, ' ');
  EXPECT_EQ(text_at(18, 30, 24), "INITIALIZATION COMPLETED");
  EXPECT_EQ(text_at(20, 15, 49), "PRESS SPACE TO CONTINUE OR I FOR MORE INFORMATION");

  // Everything is brown, and nothing blinks once the sensor is up.
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 79; ++col) {
      const Cell& cell = s.screen.text.at(row, col);
      // A blank cell has no visible text colour to check.
      if (cell.ch == ' ') continue;
      EXPECT_EQ(cell.fg, 6) << row << "," << col;
      EXPECT_FALSE(cell.blink) << row << "," << col;
    }
  }
  EXPECT_EQ(s.help_calls, 0);
}

TEST(Startup, BlinkingMessageWhileTheSensorComesUp) {
  StartupRun s;
  s.reply_one_frame();
  s.run(' ');
  ASSERT_TRUE(s.while_scanning.has_value());
  const TextGrid& shown = s.while_scanning->text;
  EXPECT_EQ(shown.row_bytes(18).substr(29, 19), "INITIALIZING SENSOR");
  EXPECT_TRUE(shown.at(18, 30).blink);
  EXPECT_EQ(shown.at(18, 30).fg, 6);
  // The line end after the message leaves the cursor where an error report would start.
  EXPECT_EQ(s.while_scanning->cursor_row, 19);
  EXPECT_EQ(s.while_scanning->cursor_col, 1);
  // The start-up frame goes nowhere.
  EXPECT_EQ(s.state.frame, Frame{});
  EXPECT_EQ(s.port.writes, 1);
}

TEST(Startup, OnlyLowerCaseIOpensHelp) {
  for (Key key : std::vector<Key>{'i', 'I', ' ', kKeyEnter, 'x'}) {
    // A fresh run for each key, so the counter starts at 0.
    StartupRun s;
    s.reply_one_frame();
    s.run(key);
    EXPECT_EQ(s.help_calls, key == 'i' ? 1 : 0) << key;
  }
}

// F12 at the title saves it and is no answer to the prompt: the key after
// it is.
TEST(Startup, F12AtTheTitleSavesItAndWaitsOn) {
  StartupRun s;
  s.reply_one_frame();
  s.keys.press(kKeyF12);
  s.run('i');
  EXPECT_EQ(s.help_calls, 1);
  ASSERT_EQ(s.snapshots.saved.size(), 1U);
  EXPECT_EQ(s.snapshots.saved[0].text.row_bytes(20).substr(14, 11), "PRESS SPACE");
}

TEST(Startup, FailedOpenIsReportedBlinkingOnRow19) {
  StartupRun s;
  s.port.fail_every_open = kDeviceUnavailable;
  s.run(' ');
  EXPECT_EQ(s.row_text(19).substr(0, 10), " 68  1230 ");
  EXPECT_TRUE(s.screen.text.at(19, 2).blink);
  // The report comes out in the blinking brown still set for the scan message.
  EXPECT_EQ(s.screen.text.at(19, 2).fg, 6);
  EXPECT_EQ(s.screen.beeps, 1U);
  EXPECT_EQ(s.screen.text.row_bytes(18).substr(29, 24), "INITIALIZATION FAILED   ");
  EXPECT_FALSE(s.screen.text.at(18, 30).blink);
}

}  // namespace
}  // namespace pelm
