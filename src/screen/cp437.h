#pragma once

#include <cstdint>
#include <optional>

namespace pelm {

// The character every code page 437 byte shows as on a Unicode terminal.
// The control bytes 1..31 and 127 show their glyphs (☺, ♥, ⌂, ...); byte 0
// shows as a space.
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte 128..255 that shows as `ch`, for typed characters beyond ASCII;
// nothing when the code page has no such glyph.
std::optional<std::uint8_t> unicode_to_cp437_high(char32_t ch);

}  // namespace pelm
