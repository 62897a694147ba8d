/*
 * Drives the console with scripted keys and compares the screen model it leaves behind: text,
 * cursor, colours, message line and beep count. Keys are queued before the call that reads them,
 * since that call runs until it has its answer. The first fixture has no place to keep pictures;
 * the second passes in a fake that records each saved screen, to follow what F12 does in the
 * middle of other reads.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/error.h"
#include "fakes/fake_screen_snapshots.h"
#include "fakes/scripted_console_device.h"

namespace pelm {
namespace {

// The console holds references to the screen and the device, so both are declared before it and
// outlive it.
struct ConsoleTest : ::testing::Test {
  Screen screen;
  ScriptedConsoleDevice keys;
  Console console{screen, keys};
  std::string row(int r) const { return screen.text.row_bytes(r); }
};

TEST_F(ConsoleTest, ClearBlanksInTheColoursInForceAndHomesTheCursor) {
  console.set_cursor(10, 40);
  console.print("x");
  // Set after the 'x' was printed, so the blank expected at (10, 40) shows that clearing uses the
  // present colours, not those of the old cell.
  console.set_color(14, 1, 2);
  console.clear();
  EXPECT_EQ(screen.cursor_row, 1);
  EXPECT_EQ(screen.cursor_col, 1);
  EXPECT_EQ(screen.text.at(10, 40), (Cell{' ', 14, 1, false}));
  console.print("top");
  EXPECT_EQ(row(1).substr(0, 3), "top");
}

// The message line speaks of the page it was said on, and goes with it.
TEST_F(ConsoleTest, TheMessageLineIsShownAtOnceAndClearedWithThePage) {
  console.print("report");
  const TextGrid page = screen.text;
  console.show_message("cannot open /dev/ttyS0: Permission denied.");
  EXPECT_EQ(screen.message, "cannot open /dev/ttyS0: Permission denied.");
  EXPECT_EQ(keys.presents(), 1);
  EXPECT_EQ(screen.text, page);  // the page is no part of it
  const unsigned long said = screen.messages;
  console.set_cursor(20, 1);
  console.print("more");
  EXPECT_EQ(screen.message, "cannot open /dev/ttyS0: Permission denied.");
  console.clear();
  EXPECT_EQ(screen.message, "");
  EXPECT_GT(screen.messages, said);  // a presenter sees it go
  EXPECT_EQ(keys.presents(), 1);     // with the next present, not a blank one
}

// What a message quotes from a file or a device name cannot drive the
// terminal it is shown on.
TEST_F(ConsoleTest, AMessageReachesTheDisplayWithItsControlsSpeltOut) {
  console.show_message("line 2: '\x1b]52;c;cm0gLXJm\x07\xc2\x9b" "2J\x9d' is no time");
  EXPECT_EQ(screen.message, "line 2: '\\x1b]52;c;cm0gLXJm\\x07\\u009b2J\\x9d' is no time");
}

TEST_F(ConsoleTest, TextWrapsAfterColumn80AndScrollsOnTheLastRow) {
  // 'a' and 'b' fill columns 79 and 80; 'c' finds the cursor past the end and wraps.
  console.set_cursor(1, 79);
  console.print("abc");
  EXPECT_EQ(row(1).substr(78, 2), "ab");
  EXPECT_EQ(row(2)[0], 'c');

  // Filling column 80 does not move to the next row until more text comes,
  // so a full-width line followed by a line end takes one row.
  console.set_cursor(5, 1);
  console.print(std::string(80, 'x'));
  EXPECT_EQ(screen.cursor_row, 5);
  console.end_line();
  EXPECT_EQ(screen.cursor_row, 6);
  EXPECT_EQ(screen.cursor_col, 1);

  console.set_cursor(25, 1);
  console.print("last");
  console.end_line();
  EXPECT_EQ(screen.cursor_row, 25);
  EXPECT_EQ(row(24).substr(0, 4), "last");
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_EQ(row(4)[0], 'x');  // row 5 moved up

  // '1' fills the last cell of the page. '2' then wraps, which scrolls, so '1' ends up on row 24
  // and '2' starts row 25.
  console.set_cursor(25, 80);
  console.print("12");
  EXPECT_EQ(row(24)[79], '1');
  EXPECT_EQ(row(25)[0], '2');
}

TEST_F(ConsoleTest, CursorLeftByteMovesBackAndShowsNothing) {
  console.set_cursor(3, 10);
  // "ab" leaves the cursor at column 12, two steps left bring it to 10, and 'c' replaces 'a' while
  // 'b' stays. The literal is split because 'c' is a hex digit too.
  console.print("ab\x1D\x1D" "c");
  EXPECT_EQ(row(3).substr(9, 2), "cb");
  EXPECT_EQ(screen.cursor_col, 11);
}

TEST_F(ConsoleTest, ColourSettings) {
  console.set_color(3, 4, 5);
  // 22 is 16 + 6: colour 6, blinking. The one-value form leaves background 4 and border 5 alone.
  console.set_color(22);
  EXPECT_EQ(screen.fg, 6);
  EXPECT_TRUE(screen.blink);
  EXPECT_EQ(screen.bg, 4);
  EXPECT_EQ(screen.border, 5);
  console.print("z");
  EXPECT_EQ(screen.text.at(1, 1), (Cell{'z', 6, 4, true}));
  console.set_color(7);
  EXPECT_FALSE(screen.blink);
  for (int bad : {-1, 32}) EXPECT_THROW(console.set_color(bad), Error);
  EXPECT_THROW(console.set_color(1, 8, 0), Error);
  EXPECT_THROW(console.set_cursor(26, 1), Error);
}

TEST_F(ConsoleTest, LineInputEchoesEditsAndEndsTheLine) {
  console.set_cursor(19, 27);
  keys.type("12");
  keys.press(kKeyBackspace);
  keys.type("3x");
  keys.press(kKeyDelete);
  keys.press(300);  // a key without a byte is ignored
  keys.press(kKeyEnter);
  std::vector<bool> cursor_shown;
  keys.on_present = [&](const Screen& s) { cursor_shown.push_back(s.cursor_shown); };
  EXPECT_EQ(console.line_input("choice"), "13");
  // Eight keys are read, counting the ignored one and Enter, with one present for each.
  EXPECT_EQ(cursor_shown, std::vector<bool>(8, true));  // while typing
  EXPECT_FALSE(screen.cursor_shown);
  // The two trailing spaces are the erased 'x' and the untouched cell after it.
  EXPECT_EQ(row(19).substr(26, 12), "choice? 13  ");
  EXPECT_EQ(screen.cursor_row, 20);
  EXPECT_EQ(screen.cursor_col, 1);
}

TEST_F(ConsoleTest, LineInputStaysOnItsRow) {
  console.set_cursor(10, 70);
  keys.type_line(std::string(30, '9'));
  const std::string entry = console.line_input("n");
  // The prompt "n? " moves the cursor from column 70 to 73. That leaves room for 7 characters, in
  // columns 73 to 79, and the rest of the 30 are dropped.
  EXPECT_EQ(entry.size(), 80U - 73U);
  EXPECT_EQ(row(11), std::string(80, ' '));
}

TEST_F(ConsoleTest, NumberInputAsksAgainUntilTheLineIsANumber) {
  console.set_cursor(22, 1);
  // Each of these four is refused with a beep and asked again on row 22; 1E99 is beyond the range
  // of a float. Spaces around the number are accepted.
  for (const char* line : {"abc", "", "5x", "1E99"}) keys.type_line(line);
  keys.type_line(" 5 ");
  EXPECT_EQ(console.number_input("TOLERANCE VALUE (IN %) "), 5.0F);
  EXPECT_EQ(screen.beeps, 4U);
  EXPECT_EQ(row(22).substr(0, 28), "TOLERANCE VALUE (IN %) ?  5 ");
  EXPECT_EQ(screen.cursor_row, 23);
}

struct SnapshotKeyTest : ::testing::Test {
  Screen screen;
  ScriptedConsoleDevice keys;
  FakeScreenSnapshots snapshots;
  Console console{screen, keys, &snapshots};
};

// F12 is taken out of every way of reading keys, each time saving the
// screen as it is at that moment, and the read goes on.
TEST_F(SnapshotKeyTest, F12SavesTheScreenAndIsNoKey) {
  console.print("FIRST");
  keys.press(kKeyF12);
  keys.press('x');
  EXPECT_EQ(console.wait_key(), 'x');
  ASSERT_EQ(snapshots.saved.size(), 1U);
  EXPECT_EQ(snapshots.saved[0].text.row_bytes(1).substr(0, 5), "FIRST");
  EXPECT_EQ(screen.message, "screen saved as shot.png");

  keys.press(kKeyF12);
  keys.press(kKeyF12);
  // One poll takes both F12s, saving twice, before it reports that no key is left.
  EXPECT_EQ(console.poll_key(), std::nullopt) << "nothing after the F12s";
  EXPECT_EQ(snapshots.saved.size(), 3U);
  keys.press(kKeyF12);
  keys.press('q');
  EXPECT_EQ(console.poll_key(), 'q');

  console.set_cursor(10, 1);
  keys.type("ab");
  keys.press(kKeyF12);
  keys.type_line("c");
  EXPECT_EQ(console.line_input("n"), "abc");
  ASSERT_EQ(snapshots.saved.size(), 5U);
  EXPECT_EQ(snapshots.saved[4].text.row_bytes(10).substr(0, 5), "n? ab") << "the entry as far as it was typed";
  EXPECT_EQ(screen.text.row_bytes(10).substr(0, 6), "n? abc");
  EXPECT_EQ(screen.beeps, 0U);
}

TEST_F(SnapshotKeyTest, AFailedSaveOnlySaysWhy) {
  console.print("PAGE");
  // A copy taken before the key, so the checks below show that the page and beep count stay as
  // they were and just one message was added.
  const Screen before = screen;
  snapshots.results.push_back({std::nullopt, "screen not saved: the disk is full"});
  keys.press(kKeyF12);
  keys.press('x');
  EXPECT_EQ(console.wait_key(), 'x');
  EXPECT_EQ(screen.message, "screen not saved: the disk is full");
  EXPECT_EQ(screen.messages, before.messages + 1);
  EXPECT_EQ(screen.text, before.text);
  EXPECT_EQ(screen.beeps, before.beeps);
}

TEST_F(SnapshotKeyTest, WithoutAMessageLineASavedScreenBeeps) {
  keys.message_line = false;
  snapshots.results.push_back({"a.png", "screen saved as a.png"});
  snapshots.results.push_back({std::nullopt, "screen not saved: the disk is full"});
  // The first save yields a file and beeps; the second fails, and with no message line nothing
  // tells of it.
  for (int i = 0; i < 2; ++i) {
    keys.press(kKeyF12);
    keys.press('x');
    EXPECT_EQ(console.wait_key(), 'x');
  }
  EXPECT_EQ(screen.beeps, 1U) << "only the picture that was kept";
  EXPECT_EQ(screen.message, "");
}

TEST(SnapshotKey, WithoutSnapshotsF12IsStillNoKey) {
  Screen screen;
  ScriptedConsoleDevice keys;
  // No snapshots are passed, so the pointer keeps its null default; F12 must still be swallowed
  // rather than handed on.
  Console console{screen, keys};
  keys.press(kKeyF12);
  keys.press('x');
  EXPECT_EQ(console.wait_key(), 'x');
  EXPECT_EQ(screen.messages, 0U);
  EXPECT_EQ(screen.beeps, 0U);
}

}  // namespace
}  // namespace pelm
