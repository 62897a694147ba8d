#include "terminal/glyphs.h"

#include <gtest/gtest.h>

#include <set>

#include "screen/cp437.h"

namespace pelm {
namespace {

constexpr std::array<char, 16> kShades = {' ', '.', ':', '-', '=', '+', '*', 'o',
                                          'x', 'O', '#', '%', '&', '@', '8', 'M'};

TEST(TerminalGlyphs, AUtf8TerminalWithColoursGetsCodePage437AsItIs) {
  const GlyphRepertoire full{true, true, kShades};
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(text_glyph(full, b, 7), (TerminalChar{cp437_to_unicode(b), false})) << byte;
  }
  EXPECT_EQ(picture_glyph(full, U'\u28FF'), (TerminalChar{U'\u28FF', false}));
}

// Without UTF-8 nothing beyond ASCII may be sent: every byte becomes an
// ASCII character or one of the terminal's own line drawing characters.
TEST(TerminalGlyphs, WithoutUtf8EveryByteIsAsciiOrLineDrawing) {
  const GlyphRepertoire ascii{false, true, kShades};
  for (int byte = 0; byte < 256; ++byte) {
    const TerminalChar shown = text_glyph(ascii, static_cast<std::uint8_t>(byte), 7);
    EXPECT_GE(shown.ch, 32U) << byte;
    EXPECT_LT(shown.ch, 127U) << byte;
    if (byte >= 32 && byte < 127) {
      EXPECT_EQ(shown, (TerminalChar{static_cast<char32_t>(byte), false}));
    }
  }
  const std::pair<std::uint8_t, char> lines[] = {
      {0xDA, 'l'}, {0xC4, 'q'}, {0xBF, 'k'}, {0xB3, 'x'}, {0xC0, 'm'}, {0xD9, 'j'},  // the map's box
      {0xC9, 'l'}, {0xCD, 'q'}, {0xBA, 'x'}, {0xC5, 'n'}, {0xDB, '0'}, {0xB1, 'a'},  // double lines, blocks
  };
  for (const auto& [byte, letter] : lines) {
    EXPECT_EQ(text_glyph(ascii, byte, 7), (TerminalChar{static_cast<char32_t>(letter), true})) << int(byte);
  }
  EXPECT_EQ(text_glyph(ascii, 0x82, 7), (TerminalChar{U'e', false}));  // é
}

TEST(TerminalGlyphs, WithoutColoursEachColourOfABlockIsACharacterOfItsOwn) {
  for (const bool unicode : {true, false}) {
    const GlyphRepertoire plain{unicode, false, kShades};
    std::set<char32_t> seen;
    for (int fg = 0; fg < 16; ++fg) {
      const TerminalChar shown = text_glyph(plain, 0xDB, fg);
      EXPECT_FALSE(shown.acs);
      EXPECT_LT(shown.ch, 128U);
      seen.insert(shown.ch);
    }
    EXPECT_EQ(seen.size(), 16U);
    // Only the solid block stands for its colour; text is text.
    EXPECT_EQ(text_glyph(plain, 'A', 4).ch, U'A');
    EXPECT_EQ(text_glyph(plain, 0xC4, 4).acs, !unicode);
  }
}

// A frame of blocks in one colour is drawn solid, with the terminal's own
// block where there is no UTF-8; blocks of several colours on a page are
// the map's levels.
TEST(TerminalGlyphs, WithoutColoursAFrameIsSolidAndTheLevelsAreCharacters) {
  TextGrid page;
  EXPECT_FALSE(blocks_are_levels(page)) << "no blocks at all";
  for (int col = 1; col <= 79; ++col) page.at(1, col) = Cell{0xDB, 6, 0, false};
  for (int row = 2; row <= 22; ++row) page.at(row, 1) = page.at(row, 2) = Cell{0xDB, 6, 0, false};
  page.at(19, 1) = Cell{'E', 6, 0, true};  // an error over the frame, in its colour
  EXPECT_FALSE(blocks_are_levels(page)) << "the title's frame";
  page.at(5, 40) = Cell{0xDB, 8, 0, false};
  EXPECT_TRUE(blocks_are_levels(page)) << "a second colour";

  GlyphRepertoire frame{true, false, kShades};
  frame.blocks_are_levels = false;
  EXPECT_EQ(text_glyph(frame, 0xDB, 6), (TerminalChar{U'\u2588', false}));
  frame.unicode = false;
  EXPECT_EQ(text_glyph(frame, 0xDB, 6), (TerminalChar{U'0', true}));
  EXPECT_EQ(text_glyph(frame, 0xDB, 14), (TerminalChar{U'0', true})) << "whatever its colour";
}

TEST(TerminalGlyphs, WithoutUtf8ThePictureKeepsWhereItsDotsAre) {
  const GlyphRepertoire ascii{false, true, kShades};
  const std::pair<char32_t, char32_t> cases[] = {
      {U'\u2800', U' '},   // no dot
      {U'\u2801', U'\''},  // dot 1: the top
      {U'\u2840', U'.'},   // dot 7: the bottom
      {U'\u2841', U':'},   // top and bottom
      {U'\u28FF', U'#'},   // all of them
  };
  for (const auto& [braille, ascii_char] : cases) {
    EXPECT_EQ(picture_glyph(ascii, braille), (TerminalChar{ascii_char, false})) << std::hex << static_cast<unsigned>(braille);
  }
}

}  // namespace
}  // namespace pelm
