#pragma once

#include <array>
#include <cstdint>

#include "screen/screen.h"

namespace pelm {

// What a terminal can show of the screen model, found at start: the
// characters of the locale and whether it has colours at all.
struct GlyphRepertoire {
  bool unicode = true;  // the locale's characters are UTF-8
  bool colors = true;   // the terminal shows colours
  // By screen colour 0..15: how a solid block of that colour shows where
  // there are no colours, so that the colour map keeps its levels apart.
  std::array<char, 16> block_shades{};
  // The blocks on the page are a colour map (see blocks_are_levels); where
  // they are not, a block is drawn solid whatever its colour, as a frame.
  bool blocks_are_levels = true;
};

// Whether the solid blocks on `page` stand for levels: blocks of more than
// one colour, as the map and its legend have, and not those of one colour
// alone, as a frame has.
bool blocks_are_levels(const TextGrid& page);

// One character as the terminal draws it: a Unicode character (ASCII only
// where the locale is not UTF-8), or, with `acs`, the terminal's own line
// drawing character of that letter (curses' alternate character set).
struct TerminalChar {
  char32_t ch = U' ';
  bool acs = false;
  bool operator==(const TerminalChar&) const = default;
};

// The character for code page 437 byte `cp437` in colour `fg`.
TerminalChar text_glyph(const GlyphRepertoire& repertoire, std::uint8_t cp437, int fg);

// The character for a braille cell of the graphics page (U+2800..U+28FF);
// where there is no Unicode, a dot or line of ASCII by where its dots lie.
TerminalChar picture_glyph(const GlyphRepertoire& repertoire, char32_t braille);

}  // namespace pelm
