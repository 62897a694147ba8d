#include "terminal/output.h"

#include <gtest/gtest.h>

#include <string>

namespace pelm {
namespace {

// Codes that read as what they do, so an expected output shows every move
// and every attribute sent.
TerminalCodes readable_codes() {
  TerminalCodes codes;
  codes.move = [](int row, int col) { return "<" + std::to_string(row + 1) + "," + std::to_string(col + 1) + ">"; };
  codes.cursor_left = "\b";
  codes.clear = "<clear>";
  codes.normal = "<0>";
  codes.bold = "<bold>";
  codes.blink = "<blink>";
  codes.reverse = "<rev>";
  codes.clear_to_end_of_row = "<el>";
  for (int c = 0; c < 16; ++c) codes.foreground[c] = "<f" + std::to_string(c) + ">";
  for (int c = 0; c < 8; ++c) codes.background[c] = "<b" + std::to_string(c) + ">";
  codes.show_cursor = "<show>";
  codes.hide_cursor = "<hide>";
  codes.bell = "<bell>";
  return codes;
}

Glyph glyph(char32_t ch, int fg = 7, int bg = 0, bool bold = false, bool blink = false) {
  return {ch, static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg), bold, blink};
}

struct TerminalOutputTest : ::testing::Test {
  TerminalOutput out{readable_codes()};
  std::string take() {
    std::string bytes = out.bytes();
    out.clear_bytes();
    return bytes;
  }
};

TEST_F(TerminalOutputTest, NeighboursCostTheirCharactersAndWhatDiffers) {
  out.put(2, 2, glyph('A'));
  out.put(2, 3, glyph('B'));
  EXPECT_EQ(take(), "<2,2><0><f7><b0>AB");  // nothing is known at first
  out.put(2, 4, glyph('C', 4));
  out.put(2, 5, glyph('D', 4, 1));
  EXPECT_EQ(take(), "<f4>C<b1>D");
  // A few columns back on the same row, as the acquisition map goes: steps.
  out.put(2, 3, glyph('E', 4, 1));
  EXPECT_EQ(take(), "\b\b\bE");
  out.put(2, 20, glyph('F', 4, 1));
  out.put(9, 1, glyph('G', 4, 1));
  EXPECT_EQ(take(), "<2,20>F<9,1>G");
  // Drawn again as it stands: the cursor needs no move.
  out.move(9, 2);
  EXPECT_EQ(take(), "");
}

TEST_F(TerminalOutputTest, OnlyTheEndOfBoldOrBlinkingCostsAReset) {
  out.put(1, 1, glyph('a', 12, 0, true));
  out.put(1, 2, glyph('b', 12, 0, true, true));
  EXPECT_EQ(take(), "<1,1><0><bold><f12><b0>a<blink>b");
  out.put(1, 3, glyph('c', 12, 0, true));
  EXPECT_EQ(take(), "<0><bold><f12><b0>c");
  out.put(1, 4, glyph('d', 7));
  EXPECT_EQ(take(), "<0><f7><b0>d");
  out.text(1, 5, "note");  // the terminal's own colours
  EXPECT_EQ(take(), "<0>note");
}

TEST_F(TerminalOutputTest, AfterTheLastColumnOrOtherOutputTheCursorIsMovedAbsolutely) {
  out.set_size(25, 80);
  out.put(3, 80, glyph('x'));
  out.put(4, 1, glyph('y'));
  EXPECT_EQ(take(), "<3,80><0><f7><b0>x<4,1>y");
  out.forget();
  out.put(4, 2, glyph('z'));
  EXPECT_EQ(take(), "<4,2><0><f7><b0>z");
  out.clear_screen();
  out.put(1, 1, glyph('h'));
  EXPECT_EQ(take(), "<0><clear><f7><b0>h");
  // A wider terminal wraps nowhere near column 80.
  out.set_size(30, 100);
  out.put(5, 80, glyph('p'));
  out.put(5, 81, glyph('q'));
  EXPECT_EQ(take(), "<5,80><0><f7><b0>pq");
}

// The terminal's line drawing set and the message line's bars are states
// of their own: entered where needed, left before the next plain cell.
TEST(TerminalOutput, LineDrawingAndBarsAreEnteredAndLeft) {
  TerminalCodes codes = readable_codes();
  codes.enter_line_drawing = "<acs>";
  codes.exit_line_drawing = "<ascii>";
  codes.plain_colours = "<plain>";
  TerminalOutput out(codes);
  const auto take = [&] {
    std::string bytes = out.bytes();
    out.clear_bytes();
    return bytes;
  };
  Glyph line = glyph('q');
  line.line_drawing = true;
  out.put(1, 1, glyph('a'));
  out.put(1, 2, line);
  out.put(1, 3, line);
  out.put(1, 4, glyph('b'));
  // Not known at first, so it is left before the first reset.
  EXPECT_EQ(take(), "<1,1><ascii><0><f7><b0>a<acs>qq<ascii>b");
  out.text(26, 1, "bar", true);
  out.clear_row_from(27, 1);
  out.put(1, 5, glyph('c'));
  EXPECT_EQ(take(), "<0><plain><rev><26,1>bar<0><plain><27,1>" + std::string(80, ' ') + "<1,5><f7><b0>c");
}

TEST(TerminalOutput, TheBottomRightCellIsLeftOutWhereItWouldScroll) {
  TerminalCodes codes = readable_codes();
  codes.last_cell_scrolls = true;
  TerminalOutput out(codes);
  out.set_size(25, 80);
  out.put(25, 80, glyph('x'));
  EXPECT_EQ(out.bytes(), "");
  out.put(25, 79, glyph('y'));
  EXPECT_EQ(out.bytes(), "<25,79><0><f7><b0>y");
  out.clear_bytes();
  out.text(25, 78, "bar");  // a bar on the last row stops short of the corner
  EXPECT_EQ(out.bytes(), "<0>\b\bba");
}

TEST(TerminalOutput, NoColoursMeansNoColourCodes) {
  TerminalCodes codes = readable_codes();
  codes.foreground = {};
  codes.background = {};
  TerminalOutput out(codes);
  out.put(1, 1, glyph('a', 14, 1, false, true));
  out.put(1, 2, glyph('b', 3, 2, false, true));
  EXPECT_EQ(out.bytes(), "<1,1><0><blink>ab");
}

TEST(Utf8, EncodesEachLength) {
  struct Case {
    char32_t ch;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},      // é
      {U'\u2588', "\xE2\x96\x88"},  // full block
      {U'\u28FF', "\xE2\xA3\xBF"},  // braille, all dots
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_utf8(out, c.ch);
    EXPECT_EQ(out, c.bytes) << static_cast<unsigned>(c.ch);
  }
}

}  // namespace
}  // namespace pelm
