/*
 * Prepares text for a screen that shows one byte per column. screen_text() decodes UTF-8 one
 * character at a time and maps each to a single byte, so byte counts are column counts afterwards.
 * wrapped() and fitted() rely on that and should get text that has been through it.
 */
#include "station_screen/screen_text.h"

#include <cstdint>
#include <optional>

#include "screen/cp437.h"

namespace pelm {
namespace {

constexpr char kUnshown = '?';

// The next character of `utf8` from `at`, and how many bytes it took;
// nothing for bytes that are no UTF-8 (then one byte is taken).
std::optional<char32_t> decode(std::string_view utf8, std::size_t at, std::size_t& taken) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  // Stays 1 on each failure below, so decoding resumes at the very next byte and a good character
  // after a broken one is kept.
  taken = 1;
  int extra = 0;
  char32_t ch = 0;
  if (lead < 0x80) return lead;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    ch = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    ch = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    ch = lead & 0x07U;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (at + static_cast<std::size_t>(extra) >= utf8.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(i)]);
    if ((next & 0xC0U) != 0x80U) return std::nullopt;
    // Each following byte adds six bits: C2 B0 gives 2 * 64 + 48 = 0xB0, the degree sign.
    ch = (ch << 6) | (next & 0x3FU);
  }
  // Overlong forms, surrogates and what lies past Unicode are no text.
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (ch < kLeast[extra] || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return std::nullopt;
  taken = static_cast<std::size_t>(extra) + 1;
  return ch;
}

char shown_as(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  if (ch == U'\u2010' || ch == U'\u2011' || ch == U'\u2012' || ch == U'\u2013' || ch == U'\u2014' || ch == U'\u2212') {
    return '-';
  }
  if (const std::optional<std::uint8_t> byte = unicode_to_cp437_high(ch)) return static_cast<char>(*byte);
  return kUnshown;
}

}  // namespace

std::string screen_text(std::string_view utf8) {
  std::string shown;
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t taken = 1;
    const std::optional<char32_t> ch = decode(utf8, at, taken);
    shown += ch ? shown_as(*ch) : kUnshown;
    at += taken;
  }
  return shown;
}

// `width` must be above 0 and `indent` below it, so that each cut takes at least one byte. Runs of
// spaces become one, and empty text gives no lines. With width 10 and indent 2, "the part is thin"
// gives "the part" and "  is thin".
std::vector<std::string> wrapped(const std::string& text, std::size_t width, std::size_t indent) {
  std::vector<std::string> lines;
  std::string line;
  const auto room = [&] { return lines.empty() ? width : width - indent; };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > room()) {
      lines.push_back((lines.empty() ? "" : std::string(indent, ' ')) + line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (line.size() > room()) {
      // Taken before the push, which changes what room() returns: the first line may cut 10 where
      // the next has room for 8, and the erase must match the cut.
      const std::size_t cut = room();
      lines.push_back((lines.empty() ? "" : std::string(indent, ' ')) + line.substr(0, cut));
      line.erase(0, cut);
    }
  }
  if (!line.empty()) lines.push_back((lines.empty() ? "" : std::string(indent, ' ')) + line);
  return lines;
}

std::string fitted(const std::string& text, std::size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  return text + std::string(width - text.size(), ' ');
}

}  // namespace pelm
