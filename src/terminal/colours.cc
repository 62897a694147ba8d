/*
 * Translates the sixteen screen colours into numbers the terminal understands. The mode comes from
 * what the terminal can do, and terminal_color then either reorders the colour bits or searches
 * the fixed 256-colour table for the closest match. Nothing here keeps state or talks to the
 * terminal.
 */
#include "terminal/colours.h"

namespace pelm {
namespace {

constexpr int kCubeLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

// The screen numbers count blue as 1, green 2, red 4; the terminal's ANSI
// numbers count red as 1, green 2, blue 4. Brown lands on the dim yellow.
constexpr short kAnsiOfScreen[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The squared distance ranks colours as the true one would, without a root; its maximum, 3 * 255 *
// 255, fits an int.
int distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

ColorMode choose_color_mode(bool has_colors, bool can_change_color, int colors) {
  if (!has_colors || colors < 8) return ColorMode::kNone;
  if (can_change_color && colors >= 16) return ColorMode::kRedefined;
  if (colors >= 256) return ColorMode::kXterm256;
  if (colors >= 16) return ColorMode::kAnsi16;
  return ColorMode::kAnsi8Bold;
}

Rgb xterm256_rgb(int number) {
  if (number >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (number - 232));
    return {grey, grey, grey};
  }
  // Entry 130 gives 114, whose base-6 digits 3, 1, 0 pick the levels AF, 5F, 00.
  const int cube = number - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[cube / 36]), static_cast<std::uint8_t>(kCubeLevels[cube / 6 % 6]),
          static_cast<std::uint8_t>(kCubeLevels[cube % 6])};
}

short nearest_xterm256(Rgb rgb) {
  short best = 16;
  for (short number = 16; number < 256; ++number) {
    // Strictly less, so the lower number wins a tie.
    if (distance(xterm256_rgb(number), rgb) < distance(xterm256_rgb(best), rgb)) best = number;
  }
  return best;
}

TerminalColor terminal_color(ColorMode mode, int screen_color) {
  // The low three bits pick the hue and 8 marks the bright half: 14 is hue 6, which becomes 3,
  // then 11 when brightened.
  const short ansi = kAnsiOfScreen[screen_color & 7];
  const bool bright = screen_color >= 8;
  switch (mode) {
    case ColorMode::kRedefined:
    case ColorMode::kAnsi16:
      return {static_cast<short>(ansi + (bright ? 8 : 0)), false};
    case ColorMode::kXterm256:
      return {nearest_xterm256(kVgaPalette[screen_color]), false};
    case ColorMode::kAnsi8Bold:
      return {ansi, bright};
    case ColorMode::kNone:
      break;
  }
  return {-1, false};
}

}  // namespace pelm
