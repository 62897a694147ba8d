// The terminal device in a real terminal: this test binary runs itself in
// tmux, where the demo case below draws known screens and waits for keys.

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "system/signal_watch.h"
#include "terminal/device.h"
#include "terminal/colours.h"
#include "support/tmux_session.h"

namespace pelm {
namespace {

// Checks the terminal device from both sides: tests start this same binary inside tmux, and the
// demo case in that copy does the drawing. The variable below tells the copy apart from an
// ordinary run, where the demo skips itself. The demo shows a text page, waits for a key, turns
// the same screen to graphics, waits again, then gives the terminal back and prints plain lines.
// Outside, the tests read tmux's rows, send keys or resize, and compare the exit status, so the
// pages drawn here and the expectations further down must change together.
constexpr const char* kDemoVariable = "PELM_TERMINAL_DEMO";

// Puts one byte in each cell, rightwards from (row, col), both counted from 1. Nothing here wraps
// or clips, so the caller keeps the text within the row.
void put(Screen& screen, int row, int col, std::string_view bytes, int fg = 7, int bg = 0, bool blink = false) {
  for (char c : bytes) {
    // The byte goes through uint8_t because char may be signed: 0xDB must arrive as 219, not as a
    // negative number.
    screen.text.at(row, col++) = Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(fg),
                                      static_cast<std::uint8_t>(bg), blink};
  }
}

Screen demo_text_screen() {
  Screen screen;
  put(screen, 1, 1, "PELM \x01", 14, 1);
  put(screen, 1, 80, "\xDB", 4);
  put(screen, 3, 1, "\xDA\xC4\xBF");
  put(screen, 4, 1, "\xB3 \xB3");
  put(screen, 5, 1, "\xC0\xC4\xD9");
  put(screen, 7, 1, "BLINK", 12, 0, true);
  // The literal is split before the A because a hex escape takes all the hex digits that follow
  // it: "\x7FA" would be one escape, not 0x7F and a letter.
  put(screen, 9, 1, "\xB0\xB1\xB2\xDB\x82\x7F" "A");
  put(screen, 25, 1, "L");
  put(screen, 25, 80, "R");
  screen.beeps = 1;
  return screen;
}

// Cells count from 1 and pixels from 0: cell (25, 80) covers x 632 to 639 and y 192 to 199. The
// tests expect a filled cell as the full braille pattern U+28FF.
void fill_cell(Bitmap& bitmap, int row, int col) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) bitmap.set((col - 1) * 8 + x, (row - 1) * 8 + y);
  }
}

void switch_to_graphics(Screen& screen) {
  screen.mode = ScreenMode::kGraphics;
  int col = 1;
  for (char c : std::string_view("PRESS")) screen.overlay.at(1, col++).ch = static_cast<std::uint8_t>(c);
  fill_cell(screen.bitmap, 2, 2);
  screen.bitmap.set(3 * 8, 8);  // the top left pixel of cell (2, 4)
  fill_cell(screen.bitmap, 25, 80);
}

// After the device is gone the terminal is an ordinary one again: its
// modes say so, and a line typed now is echoed and edited by the terminal.
void show_terminal_is_back() {
  termios mode{};
  tcgetattr(STDIN_FILENO, &mode);
  std::printf("tty echo=%d icanon=%d isig=%d\n", (mode.c_lflag & ECHO) != 0, (mode.c_lflag & ICANON) != 0,
              (mode.c_lflag & ISIG) != 0);
  std::printf("type a line: ");
  // The prompt has no newline to push it out, and the tests wait to see it before they type.
  std::fflush(stdout);
  char line[80] = {};
  if (std::fgets(line, sizeof line, stdin) == nullptr) return;
  // strcspn gives the length when there is no newline, so the write stays inside the buffer either
  // way.
  line[std::strcspn(line, "\n")] = '\0';
  std::printf("read <%s>\n", line);
}

int run_demo() {
  SignalWatch signals;
  try {
    Key first = 0, second = 0;
    {
      // The inner block destroys the device before the lines below are printed, so they land on
      // the normal screen. When Terminated is thrown, unwinding does the same before the handler
      // runs.
      TerminalDevice device(signals);
      Screen screen = demo_text_screen();
      first = device.wait_key(screen);
      switch_to_graphics(screen);
      second = device.wait_key(screen);
    }
    std::printf("demo done, keys %d %d\n", first, second);
    show_terminal_is_back();
    return 0;
  } catch (const Terminated& end) {
    std::printf("demo ended by signal %d\n", end.signal);
    show_terminal_is_back();
    // Ctrl-C is signal 2, so the tests expect status 130.
    return 128 + end.signal;
  }
}

TEST(TerminalDeviceDemo, Run) {
  if (std::getenv(kDemoVariable) == nullptr) GTEST_SKIP() << "runs only inside the terminal tests";
  const int status = run_demo();
  // _Exit need not flush stdio, so the demo's last lines are pushed out first. It then ends the
  // process with the demo's own status instead of the test runner's.
  std::fflush(stdout);
  std::_Exit(status);
}

class TerminalDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  static testing::TmuxSession::Setup setup(int width, int height) {
    testing::TmuxSession::Setup s;
    s.width = width;
    s.height = height;
    s.env = {{kDemoVariable, "1"}};
    return s;
  }

  static std::vector<std::string> demo_command() {
    // The link is resolved here, in the test process: passed on as it stands, /proc/self/exe would
    // name whichever program opened it.
    return {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=TerminalDeviceDemo.Run"};
  }

  // tmux rows and string indexes count from 0, the demo's from 1: its row 25, column 80 is
  // bottom[79] here. A failed ASSERT leaves only this helper, and the calling test goes on.
  static void expect_text_screen(const testing::TmuxSession& tmux) {
    const std::u32string top = tmux.row(0);
    EXPECT_TRUE(top.starts_with(U"PELM ☺")) << tmux.capture();
    ASSERT_GE(top.size(), 80u);
    EXPECT_EQ(top[79], U'█');
    EXPECT_EQ(tmux.row(2), U"┌─┐");
    EXPECT_EQ(tmux.row(3), U"│ │");
    EXPECT_EQ(tmux.row(4), U"└─┘");
    EXPECT_EQ(tmux.row(6), U"BLINK");
    EXPECT_EQ(tmux.row(8), U"░▒▓█é⌂A");
    const std::u32string bottom = tmux.row(24);
    ASSERT_GE(bottom.size(), 80u) << tmux.capture();
    EXPECT_EQ(bottom[0], U'L');
    EXPECT_EQ(bottom[79], U'R');
  }

  // The program printed its own lines on the normal screen, after curses
  // gave the terminal back as it found it: modes, cursor, normal screen.
  static void expect_restored(testing::TmuxSession& tmux, std::string_view last_words, int status) {
    ASSERT_TRUE(tmux.wait_for("type a line:")) << tmux.capture();
    const std::string screen = tmux.capture();
    EXPECT_NE(screen.find(last_words), std::string::npos) << screen;
    EXPECT_NE(screen.find("tty echo=1 icanon=1 isig=1"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("PELM"), std::string::npos) << screen;
    EXPECT_EQ(tmux.pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.pane_format("#{cursor_flag}"), "1");
    // Backspace must turn "typo" into "typ", so that "ed back" completes "typed back". This works
    // only if the terminal edits the line itself again.
    tmux.type("typo");
    tmux.press("BSpace");
    tmux.type("ed back");
    tmux.press("Enter");
    EXPECT_EQ(tmux.wait_exit(), status) << tmux.capture();
    EXPECT_NE(tmux.capture().find("type a line: typed back\nread <typed back>"), std::string::npos) << tmux.capture();
  }
};

TEST_F(TerminalDeviceTest, DrawsTextAndGraphicsAndEndsOnKeys) {
  testing::TmuxSession tmux(demo_command(), setup(80, 25));
  ASSERT_TRUE(tmux.wait_for("PELM")) << tmux.capture();
  expect_text_screen(tmux);

  tmux.type("x");
  ASSERT_TRUE(tmux.wait_for("PRESS")) << tmux.capture();
  const std::u32string top = tmux.row(0);
  ASSERT_GE(top.size(), 6u);
  EXPECT_TRUE(top.starts_with(U"PRESS")) << tmux.capture();
  EXPECT_EQ(top[5], U'\u2800');  // the blank graphics page around the text
  const std::u32string second = tmux.row(1);
  ASSERT_GE(second.size(), 4u);
  EXPECT_EQ(second[0], U'\u2800');
  EXPECT_EQ(second[1], U'\u28FF');
  EXPECT_EQ(second[3], U'\u2801');
  const std::u32string bottom = tmux.row(24);
  // Blank graphics cells are U+2800, not spaces, so the row is full width although only its last
  // cell is filled.
  ASSERT_EQ(bottom.size(), 80u);
  EXPECT_EQ(bottom[79], U'\u28FF');

  tmux.press("Enter");
  expect_restored(tmux, "demo done, keys 120 13", 0);
}

// The colour and attribute sequences tmux holds for the text right after
// them on the captured line.
std::string attributes_before(const std::string& screen, std::string_view text) {
  const std::size_t at = screen.find(text);
  if (at == std::string::npos) return "";
  std::size_t start = at;
  // Steps back over sequences that touch each other, as long as the first 'm' after an escape is
  // right before the run found so far. For "A\033[1m\033[5mBLINK", start goes from 9 to 5 to 1,
  // and the result is both sequences without the A.
  while (start > 0) {
    const std::size_t escape = screen.rfind('\033', start - 1);
    if (escape == std::string::npos || screen.find('m', escape) != start - 1) break;
    start = escape;
  }
  return screen.substr(start, at - start);
}

// The closing "m" keeps a colour number from matching the start of a longer one, as 1 would match
// 12.
std::string xterm_colour(std::string_view layer, int screen_colour) {
  return std::string(layer) + ";5;" + std::to_string(terminal_color(ColorMode::kXterm256, screen_colour).number) + "m";
}

TEST_F(TerminalDeviceTest, ShowsColoursBlinkAndBell) {
  testing::TmuxSession tmux(demo_command(), setup(80, 25));
  if (!tmux.terminal_type().ends_with("256color")) GTEST_SKIP() << "no 256-colour terminal type here";
  ASSERT_TRUE(tmux.wait_for("PELM")) << tmux.capture();
  const std::string screen = tmux.capture(true);
  const std::string title = attributes_before(screen, "PELM");
  EXPECT_NE(title.find(xterm_colour("38", 14)), std::string::npos) << title;
  EXPECT_NE(title.find(xterm_colour("48", 1)), std::string::npos) << title;
  EXPECT_EQ(title.find("[5m"), std::string::npos) << title;
  // The search finds the first block on the screen, the one in colour 4 at the end of row 1, not
  // the one in row 9.
  EXPECT_NE(attributes_before(screen, "█").find(xterm_colour("38", 4)), std::string::npos);
  const std::string blinking = attributes_before(screen, "BLINK");
  EXPECT_NE(blinking.find("\033[5m"), std::string::npos) << blinking;
  EXPECT_NE(blinking.find(xterm_colour("38", 12)), std::string::npos) << blinking;
  EXPECT_EQ(tmux.pane_format("#{window_bell_flag}"), "1");
  EXPECT_EQ(tmux.pane_format("#{cursor_flag}"), "0");  // hidden while the program runs

  tmux.press("C-c");
  ASSERT_TRUE(tmux.wait_for("type a line:")) << tmux.capture();
  // An empty line is enough to let the demo's fgets return and the program end.
  tmux.press("Enter");
  EXPECT_EQ(tmux.wait_exit(), 128 + 2);
}

TEST_F(TerminalDeviceTest, WaitsForTheTerminalToGrowAndEndsOnCtrlC) {
  testing::TmuxSession tmux(demo_command(), setup(60, 20));
  ASSERT_TRUE(tmux.wait_for("terminal too small")) << tmux.capture();
  EXPECT_EQ(tmux.row(0), U"terminal too small: 60x20 here, 80x25 needed");
  EXPECT_EQ(tmux.row(1), U"");

  tmux.resize(80, 25);
  ASSERT_TRUE(tmux.wait_for("PELM")) << tmux.capture();
  expect_text_screen(tmux);

  tmux.resize(80, 24);
  ASSERT_TRUE(tmux.wait_for("terminal too small: 80x24 here, 80x25 needed")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("PELM"), std::string::npos);

  // Narrower than its note, the terminal gets it on more rows.
  tmux.resize(20, 10);
  // At 20 columns the note breaks after "small:" and after "80x25", so only a part that stays on
  // one row can be waited for.
  ASSERT_TRUE(tmux.wait_for("20x10 here,")) << tmux.capture();
  EXPECT_EQ(tmux.row(0), U"terminal too small:");
  EXPECT_EQ(tmux.row(2), U"needed");

  // A larger terminal keeps the screen at its top left, the rest blank.
  tmux.resize(100, 30);
  ASSERT_TRUE(tmux.wait_for("PELM")) << tmux.capture();
  expect_text_screen(tmux);
  EXPECT_EQ(tmux.row(0).size(), 80u);
  EXPECT_EQ(tmux.row(25), U"");

  // Keys still come through after the resizes.
  tmux.type("x");
  // The demo has been in its first wait through all the resizes, so this key brings the graphics
  // page, and the Ctrl-C below ends the second wait.
  ASSERT_TRUE(tmux.wait_for("PRESS")) << tmux.capture();

  tmux.press("C-c");
  expect_restored(tmux, "demo ended by signal 2", 128 + 2);
}

}  // namespace
}  // namespace pelm
