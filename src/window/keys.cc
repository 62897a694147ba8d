/*
 * Turns UTF-8 text into keys in two steps: one code point is decoded, then mapped to its key. What
 * fails either step is dropped and the rest keep their order. The loop in keys_from_text() ends
 * because next_code_point() takes at least one byte on each call.
 */
#include "window/keys.h"

#include <optional>

#include "screen/cp437.h"

namespace pelm {
namespace {

// The code point that starts at `text[i]`, with `i` moved past it; nothing
// for a byte that starts no well-formed sequence (`i` moves one byte on).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  const std::size_t start = i;
  for (int k = 1; k < length; ++k, ++i) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Back to just after the lead byte, so that C3 41 still gives 'A' on the next call.
      i = start;
      return std::nullopt;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  // The least value that needs each length: C0 A0 decodes to 0x20, below 0x80, and is refused as
  // overlong.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

std::optional<Key> key_for(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<Key>(ch);
  if (ch < 0x80) return std::nullopt;
  if (const auto byte = unicode_to_cp437_high(ch)) return *byte;
  return std::nullopt;
}

}  // namespace

std::vector<Key> keys_from_text(std::string_view utf8) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> ch = next_code_point(utf8, i);
    if (!ch) continue;
    if (const auto key = key_for(*ch)) keys.push_back(*key);
  }
  return keys;
}

}  // namespace pelm
