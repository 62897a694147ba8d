#include "screen/cp437.h"

#include <string_view>

namespace pelm {
namespace {

// Sixteen bytes a line, 0x00 to 0xFF; the last one is the no-break space.
constexpr std::u32string_view kGlyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

static_assert(kGlyphs.size() == 256);

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) { return kGlyphs[byte]; }

std::optional<std::uint8_t> unicode_to_cp437_high(char32_t ch) {
  for (int byte = 128; byte < 256; ++byte) {
    if (kGlyphs[byte] == ch) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

}  // namespace pelm
