/*
 * Pins down the mode choice, the arithmetic of the xterm table and the mapping of screen colours
 * in each mode that has colours. It needs no terminal, since the functions under test work on
 * plain numbers. The expected matches also depend on the values in kVgaPalette, so a change there
 * can move them.
 */
#include "terminal/colours.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

TEST(TerminalPalette, ModeFollowsTheTerminal) {
  EXPECT_EQ(choose_color_mode(true, true, 256), ColorMode::kRedefined);
  EXPECT_EQ(choose_color_mode(true, true, 16), ColorMode::kRedefined);
  EXPECT_EQ(choose_color_mode(true, true, 8), ColorMode::kAnsi8Bold);  // too few to hold 16
  EXPECT_EQ(choose_color_mode(true, false, 256), ColorMode::kXterm256);
  // 88 colours fall short of the fixed 256-entry table but cover the basic 16.
  EXPECT_EQ(choose_color_mode(true, false, 88), ColorMode::kAnsi16);
  EXPECT_EQ(choose_color_mode(true, false, 8), ColorMode::kAnsi8Bold);
  EXPECT_EQ(choose_color_mode(false, false, 0), ColorMode::kNone);
}

TEST(TerminalPalette, XtermTable) {
  EXPECT_EQ(xterm256_rgb(16).r, 0);
  // The last cube entry: 231 - 16 = 215, or 5, 5, 5 in base 6, the top level in each channel.
  EXPECT_EQ(xterm256_rgb(231).b, 0xFF);
  EXPECT_EQ(xterm256_rgb(130).r, 0xAF);  // 16 + 36*3 + 6*1
  EXPECT_EQ(xterm256_rgb(130).g, 0x5F);
  EXPECT_EQ(xterm256_rgb(232).g, 8);
  // The last grey is 8 + 10 * 23.
  EXPECT_EQ(xterm256_rgb(255).g, 238);
}

TEST(TerminalPalette, NearestOf256) {
  const std::pair<int, short> cases[] = {
      {0, 16},    // black
      {1, 19},    // 0000AA -> 0000AF
      {4, 124},   // AA0000 -> AF0000
      {6, 130},   // brown AA5500 -> AF5F00
      {7, 248},   // AAAAAA -> grey A8
      {8, 240},   // 555555 -> grey 58
      {14, 227},  // FFFF55 -> FFFF5F
      {15, 231},  // white
  };
  // The greys win for 7 and 8 because they lie closer than the cube levels: AA is 2 from A8 but 5
  // from AF, and 55 is 3 from 58 but 10 from 5F.
  for (const auto& [screen, expected] : cases) {
    EXPECT_EQ(terminal_color(ColorMode::kXterm256, screen), (TerminalColor{expected, false})) << "colour " << screen;
  }
}

TEST(TerminalPalette, AnsiFallbacks) {
  // Blue and red swap places; brown is the dim yellow.
  EXPECT_EQ(terminal_color(ColorMode::kAnsi16, 1), (TerminalColor{4, false}));
  EXPECT_EQ(terminal_color(ColorMode::kAnsi16, 4), (TerminalColor{1, false}));
  EXPECT_EQ(terminal_color(ColorMode::kAnsi16, 6), (TerminalColor{3, false}));
  EXPECT_EQ(terminal_color(ColorMode::kAnsi16, 14), (TerminalColor{11, false}));
  // 9 is bright blue: hue 1 becomes 4, plus 8 for the bright half.
  EXPECT_EQ(terminal_color(ColorMode::kRedefined, 9), (TerminalColor{12, false}));
  // With eight colours the number stays at 3 and bold carries the brightness.
  EXPECT_EQ(terminal_color(ColorMode::kAnsi8Bold, 14), (TerminalColor{3, true}));
  EXPECT_EQ(terminal_color(ColorMode::kAnsi8Bold, 7), (TerminalColor{7, false}));
}

}  // namespace
}  // namespace pelm
