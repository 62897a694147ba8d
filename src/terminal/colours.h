#pragma once

#include <array>
#include <cstdint>

#include "screen/palette.h"

namespace pelm {

// How a terminal shows the sixteen colours, best first.
enum class ColorMode {
  kRedefined,  // the terminal's first 16 colours are set to the exact palette
  kXterm256,   // the nearest of the fixed 256-colour entries
  kAnsi16,     // the terminal's own 16 colours
  kAnsi8Bold,  // 8 colours, the bright half by bold
  kNone,       // no colour at all
};

ColorMode choose_color_mode(bool has_colors, bool can_change_color, int colors);

// A terminal colour number, and whether the bright half needs bold for it.
struct TerminalColor {
  short number;
  bool bold;
  bool operator==(const TerminalColor&) const = default;
};

// The terminal colour for screen colour 0..15 in the given mode. In
// kRedefined it is the colour to redefine as kVgaPalette[screen_color].
TerminalColor terminal_color(ColorMode mode, int screen_color);

// The entry 16..255 of the xterm 256-colour table nearest to `rgb`; the
// first 16 entries are left out because terminals set those as they like.
short nearest_xterm256(Rgb rgb);

// The RGB of xterm 256-colour entry 16..255.
Rgb xterm256_rgb(int number);

}  // namespace pelm
