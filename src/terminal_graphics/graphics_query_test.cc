/*
 * Checks the query string, the parsing of replies, the choice of cell size and the whole exchange.
 * The parser is run over a table of replies and its results compared as whole structs, so a field
 * set by mistake fails a case as surely as one left out. The exchange runs on a pseudo-terminal:
 * the code under test holds near_, while the test plays the terminal on far_, in a thread where an
 * answer is needed. The last test uses a pipe, which is no terminal, to see that nothing is asked.
 */
#include "terminal_graphics/graphics_query.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <thread>

#include "system/signal_watch.h"

namespace pelm {
namespace {

// Spelled out in full, not built from the constants, so that a change of order or of any byte
// shows.
TEST(GraphicsQuery, AsksKittyAndTheSizesBeforeTheDeviceAttributes) {
  EXPECT_EQ(graphics_query(), "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\\033[16t\033[14t\033[c");
}

using Size = std::optional<PixelSize>;

// Rows, cols, line_pixels and received keep their defaults, which read_graphics_answers must leave
// alone for the comparison to hold.
TerminalGraphics answers(bool answered, bool sixel, bool kitty, Size cell = {}, Size window = {}) {
  TerminalGraphics t;
  t.answered = answered;
  t.sixel = sixel;
  t.kitty = kitty;
  t.cell = cell;
  t.window = window;
  return t;
}

TEST(GraphicsAnswers, WhatTerminalsSay) {
  struct Case {
    const char* terminal;
    std::string received;
    TerminalGraphics expected;
  };
  // In the damaged case an x stands where a number should, one height is 0 and the last report
  // lacks its third number. 4294967297 is 2^32 + 1, which would pass for 1 if it were cut to 32
  // bits.
  const Case cases[] = {
      // As measured: xterm 379 as a VT340, and with its window reports allowed.
      {"xterm -ti vt340", "\033[?63;1;2;4;6;9;15;16;22;28c", answers(true, true, false)},
      {"xterm -ti vt340, window ops", "\033[6;13;6t\033[4;312;480t\033[?63;1;2;4;6;9;15;16;22;28c",
       answers(true, true, false, PixelSize{6, 13}, PixelSize{480, 312})},
      {"xterm as a VT420", "\033[?64;1;2;6;9;15;16;17;18;21;22;28c", answers(true, false, false)},
      {"tmux 3.3a", "\033[?1;2c", answers(true, false, false)},
      // As their documentation gives the answers.
      {"kitty", "\033_Gi=31;OK\033\\\033[6;20;10t\033[4;500;800t\033[?62;c",
       answers(true, false, true, PixelSize{10, 20}, PixelSize{800, 500})},
      {"foot", "\033[6;16;8t\033[4;400;640t\033[?62;4;22c",
       answers(true, true, false, PixelSize{8, 16}, PixelSize{640, 400})},
      {"linux console", "\033[?6c", answers(true, false, false)},
      // The class alone is no feature, whatever its number.
      {"a class numbered 4", "\033[?4;2c", answers(true, false, false)},
      {"kitty graphics refused", "\033_Gi=31;EINVAL:bad data\033\\\033[?62;c", answers(true, false, false)},
      {"keys typed before and among the answers", "q\033[6;16;8tx\033[?62;4c",
       answers(true, true, false, PixelSize{8, 16})},
      {"device attributes cut short", "\033_Gi=31;OK\033\\\033[?62;4", answers(false, false, true)},
      {"damaged numbers", "\033[?63;x4c\033[6;0;8t\033[6;8t", answers(false, false, false)},
      {"nothing", "", answers(false, false, false)},
      // Sizes no screen has are brought within what one has.
      {"a cell of 2000 x 2000", "\033[6;2000;2000t", answers(false, false, false, PixelSize{64, 128})},
      {"a cell of 1 x 1", "\033[6;1;1t", answers(false, false, false, PixelSize{4, 8})},
      {"a window near INT_MAX", "\033[4;2147483647;2147483646t",
       answers(false, false, false, {}, PixelSize{16384, 16384})},
      {"numbers past int are no answer", "\033[6;99999999999;8t\033[4;1;4294967297t", answers(false, false, false)},
  };
  for (const Case& c : cases) EXPECT_EQ(read_graphics_answers(c.received), c.expected) << c.terminal;
}

TerminalGraphics sizes(Size cell, Size window, int rows, int cols, Size line) {
  TerminalGraphics t = answers(true, true, false, cell, window);
  t.rows = rows;
  t.cols = cols;
  t.line_pixels = line;
  return t;
}

TEST(CellPixels, FromTheCellTheWindowOrTheLine) {
  struct Case {
    const char* source;
    TerminalGraphics terminal;
    Size expected;
  };
  // The window case is 480 / 80 = 6 and 312 / 24 = 13. In "window before line" a line of 1 x 1
  // would give no cell at all. 40 pixels over 80 columns round down to 0, so that case has no
  // answer.
  const Case cases[] = {
      {"cell", sizes(PixelSize{9, 18}, PixelSize{800, 500}, 25, 80, {}), PixelSize{9, 18}},
      {"window", sizes({}, PixelSize{480, 312}, 24, 80, {}), PixelSize{6, 13}},
      // xterm tells the system its window with its border: 484 x 316 for
      // 80 x 24 cells of 6 x 13.
      {"line", sizes({}, {}, 24, 80, PixelSize{484, 316}), PixelSize{6, 13}},
      {"window before line", sizes({}, PixelSize{800, 500}, 25, 80, PixelSize{1, 1}), PixelSize{10, 20}},
      {"no size in cells", sizes({}, PixelSize{800, 500}, 0, 0, {}), std::nullopt},
      {"less than a pixel a cell", sizes({}, {}, 25, 80, PixelSize{40, 500}), std::nullopt},
      {"nothing", sizes({}, {}, 25, 80, {}), std::nullopt},
      {"a window of 16384 over one cell", sizes({}, PixelSize{16384, 16384}, 1, 1, {}), PixelSize{64, 128}},
      {"a cell told too small, given as is", sizes(PixelSize{1, 2}, {}, 25, 80, {}), PixelSize{4, 8}},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_pixels(c.terminal), c.expected) << c.source;
}

// A pseudo-terminal plays the terminal: the questions arrive on its far
// side, the answers go back, and a key typed after them stays for the
// program.
class QueryOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    size.ws_xpixel = 800;
    size.ws_ypixel = 500;
    ASSERT_EQ(::openpty(&far_, &near_, nullptr, nullptr, &size), 0);
  }
  void TearDown() override {
    ::close(far_);
    ::close(near_);
  }
  // Blocks until that many bytes have come, since a read may return only part of them.
  std::string read_far(std::size_t bytes) const {
    std::string got;
    char buffer[256];
    while (got.size() < bytes) {
      const ssize_t n = ::read(far_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // What the far side has to read within a moment.
  std::string waiting_on_far() const {
    // Waits 50 ms at most, so that finding nothing does not hang the test as read_far would.
    pollfd fd{far_, POLLIN, 0};
    if (::poll(&fd, 1, 50) <= 0) return "";
    char buffer[256];
    const ssize_t n = ::read(far_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
  }

  SignalWatch signals;
  int far_ = -1;
  int near_ = -1;
};

TEST_F(QueryOnPty, ReadsTheAnswersAndLeavesWhatFollows) {
  std::string asked;
  // The answer is written only once the full question is in, and by then QuietLine has turned echo
  // off. An ASSERT in here leaves just the thread's function, not the test.
  std::thread terminal([&] {
    asked = read_far(graphics_query().size());
    const std::string answer = "\033[6;20;10t\033[?63;4c";
    ASSERT_EQ(::write(far_, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  });
  const TerminalGraphics got = ask_terminal_graphics(signals, near_, near_, std::chrono::seconds(5));
  // Joined before asked is compared, since the thread writes it.
  terminal.join();
  EXPECT_EQ(asked, graphics_query());
  EXPECT_TRUE(got.asked && got.answered);
  EXPECT_TRUE(got.sixel);
  EXPECT_EQ(got.cell, (PixelSize{10, 20}));
  EXPECT_EQ(got.rows, 25);
  EXPECT_EQ(got.cols, 80);
  EXPECT_EQ(got.line_pixels, (PixelSize{800, 500}));
  EXPECT_EQ(got.received, "\033[6;20;10t\033[?63;4c") << "kept for the keys, which drop the answers";

  EXPECT_EQ(waiting_on_far(), "") << "the answers were not echoed";
  // The newline matters: the line is back in its usual mode, where a read waits for a whole line.
  // Getting k first also shows that no byte of the answers was left behind.
  ASSERT_EQ(::write(far_, "k\n", 2), 2);
  char key = 0;
  ASSERT_EQ(::read(near_, &key, 1), 1);
  EXPECT_EQ(key, 'k');
}

// Takes the full 100 ms, as nothing ends the wait sooner. The size in cells still comes from the
// line, which needs no answer.
TEST_F(QueryOnPty, ATerminalThatSaysNothingShowsNoPictures) {
  const TerminalGraphics got = ask_terminal_graphics(signals, near_, near_, std::chrono::milliseconds(100));
  EXPECT_FALSE(got.answered || got.sixel || got.kitty);
  EXPECT_TRUE(got.asked) << "its answers may come later";
  EXPECT_EQ(got.cols, 80);
  EXPECT_EQ(read_far(graphics_query().size()), graphics_query());
}

TEST(GraphicsQueryOnPipes, NoTerminalIsNotAsked) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  SignalWatch signals;
  // The isatty check fails at once, so the 5 seconds are not waited and even asked stays false.
  EXPECT_EQ(ask_terminal_graphics(signals, fds[0], fds[1], std::chrono::seconds(5)), TerminalGraphics{});
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace pelm
