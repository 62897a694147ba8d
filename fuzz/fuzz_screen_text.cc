// Text from the history on the station screen: screen_text against the
// rules of UTF-8 (a model that counts characters), and wrapped against what
// a wrap must keep.
//
//  - no byte of the result moves the cursor or starts an escape (no control
//    byte, no DEL);
//  - printable ASCII comes through as it is;
//  - text that is UTF-8 gives one byte per character, other text at most one
//    per byte;
//  - wrapped lines fit their width and hold the text's characters other
//    than blanks, in order, each once.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "station_screen/screen_text.h"

namespace {

// The characters of `text` when it is UTF-8 (shortest forms, no
// surrogates, nothing past U+10FFFF); nothing otherwise.
std::optional<std::size_t> characters_of(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return std::nullopt;
    std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
    i += n;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string shown = pelm::screen_text(input);
  bool ascii = true;
  for (const char c : input) ascii = ascii && c >= 0x20 && c < 0x7F;
  for (const char c : shown) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) std::abort();
  }
  if (ascii && shown != input) std::abort();
  const std::optional<std::size_t> characters = characters_of(input);
  if (characters && shown.size() != *characters) std::abort();
  if (shown.size() > input.size()) std::abort();

  const std::size_t width = size > 0 ? 3 + data[0] % 60 : 10;
  const std::size_t indent = size > 1 ? data[1] % (width - 1) : 2;
  std::string kept, wanted;
  for (const std::string& line : pelm::wrapped(shown, width, indent)) {
    if (line.size() > width) std::abort();
    for (const char c : line) kept += c == ' ' ? "" : std::string(1, c);
  }
  for (const char c : shown) wanted += c == ' ' ? "" : std::string(1, c);
  if (kept != wanted) std::abort();
  return 0;
}
