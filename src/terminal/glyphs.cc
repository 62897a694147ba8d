/*
 * Turns code page 437 bytes and braille cells into characters the terminal can draw, going by a
 * GlyphRepertoire the caller fills in. A solid block may become a shade character; otherwise text
 * goes out as Unicode, or through the line drawing letters and then the ASCII tables. The
 * functions keep no state, so a page has to be checked with blocks_are_levels and the result
 * stored in the repertoire before its text is converted.
 */
#include "terminal/glyphs.h"

#include <bit>
#include <string_view>

#include "screen/cp437.h"

namespace pelm {
namespace {

constexpr std::uint8_t kFullBlock = 0xDB;

// ASCII look-alikes of the glyphs of bytes 0..31, 127 and 128..255, for a
// locale without UTF-8. Lines and blocks go to the terminal's line drawing
// characters instead (kLineDrawing).
constexpr std::string_view kAsciiLow = " ooHDCS.#o#mfJJ*><|!PS_|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--42!<>"
    "###|++++++++++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/=o..Vn2# ";
// Both lengths matter because ascii_form indexes the tables without a bounds check.
static_assert(kAsciiLow.size() == 32);
static_assert(kAsciiHigh.size() == 128);

// The letters of curses' alternate character set, each with the Unicode
// characters it stands for.
struct LineDrawing {
  char letter;
  std::u32string_view shown_for;
};
// Single, double and mixed lines share a letter, and half blocks come out as the full block.
constexpr LineDrawing kLineDrawing[] = {
    {'q', U"─═"},       {'x', U"│║"},       {'l', U"┌╔╒╓"}, {'k', U"┐╗╕╖"}, {'m', U"└╚╘╙"},
    {'j', U"┘╝╛╜"},     {'t', U"├╠╞╟"},     {'u', U"┤╣╡╢"}, {'w', U"┬╦╤╥"}, {'v', U"┴╩╧╨"},
    {'n', U"┼╬╪╫"},     {'0', U"█▄▌▐▀■"},   {'a', U"▓▒"},   {'h', U"░"},    {'f', U"°"},
    {'g', U"±"},        {'y', U"≤"},        {'z', U"≥"},    {'{', U"π"},    {'}', U"£"},
    {'~', U"·∙•"},      {'`', U"♦"},        {'+', U"→►"},   {',', U"←◄"},   {'-', U"↑▲"},
    {'.', U"↓▼"},
};

// The line drawing set is searched first, so it wins over the ASCII tables: 0xC9 (╔) gives 'l'
// with acs set, although kAsciiHigh has '+' there.
TerminalChar ascii_form(std::uint8_t cp437) {
  const char32_t unicode = cp437_to_unicode(cp437);
  for (const LineDrawing& drawing : kLineDrawing) {
    if (drawing.shown_for.find(unicode) != std::u32string_view::npos) return {static_cast<char32_t>(drawing.letter), true};
  }
  if (cp437 < 32) return {static_cast<char32_t>(kAsciiLow[cp437]), false};
  if (cp437 == 127) return {U'^', false};
  if (cp437 > 127) return {static_cast<char32_t>(kAsciiHigh[cp437 - 128]), false};
  return {static_cast<char32_t>(cp437), false};
}

}  // namespace

bool blocks_are_levels(const TextGrid& page) {
  int colour = -1;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kTextCols; ++col) {
      const Cell& cell = page.at(row, col);
      if (cell.ch != kFullBlock) continue;
      // Comparing with the previous block is enough, since a second colour must differ from its
      // predecessor somewhere in the scan.
      if (colour >= 0 && cell.fg != colour) return true;
      colour = cell.fg;
    }
  }
  return false;
}

TerminalChar text_glyph(const GlyphRepertoire& repertoire, std::uint8_t cp437, int fg) {
  // Tested before Unicode, so a UTF-8 terminal without colours gets shades too. The mask keeps the
  // index within the 16 shades.
  if (cp437 == kFullBlock && !repertoire.colors && repertoire.blocks_are_levels) {
    return {static_cast<char32_t>(repertoire.block_shades[static_cast<std::size_t>(fg & 15)]), false};
  }
  if (repertoire.unicode) return {cp437_to_unicode(cp437), false};
  return ascii_form(cp437);
}

TerminalChar picture_glyph(const GlyphRepertoire& repertoire, char32_t braille) {
  if (repertoire.unicode) return {braille, false};
  // Dots 1, 2, 4 and 5 fill the upper half of the cell; 3, 6, 7 and 8 the
  // lower half.
  const unsigned dots = static_cast<unsigned>(braille - U'\u2800') & 0xFFU;
  // Bit n-1 stands for dot n. U+2841 leaves 0x41, one dot in each half, and so becomes ':'.
  const int upper = std::popcount(dots & 0x1BU);
  const int lower = std::popcount(dots & 0xE4U);
  if (upper + lower == 0) return {U' ', false};
  // Each half holds four dots, so six or more always touch both.
  if (upper + lower >= 6) return {U'#', false};
  if (lower == 0) return {U'\'', false};
  if (upper == 0) return {U'.', false};
  return {U':', false};
}

}  // namespace pelm
