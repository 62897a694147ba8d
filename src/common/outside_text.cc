/*
 * Makes outside text printable by walking it from the front. Printable ASCII is copied, a
 * well-formed UTF-8 sequence is copied whole unless it encodes a C1 control, and anything else is
 * escaped a single byte at a time. The variant that keeps lines cuts the text at each LF and
 * passes the pieces through the same walk.
 */
#include "common/outside_text.h"

#include <cstdint>

namespace pelm {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// `prefix` and the byte in two hex digits: "\\x1b", "\\u009b".
void append_escape(std::string& out, std::string_view prefix, std::uint8_t byte) {
  out += prefix;
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of `text`
// (RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF), or 0.
std::size_t utf8_sequence_length(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // The text must not be empty; the loop in escape_controls sees to that.
  const std::uint8_t lead = at(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A narrower second byte shuts out overlong forms and surrogates: E0 82 9B fails because 82 is
    // below A0.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size is tested first, so at(1) is not read past the end.
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(at(i))) return 0;
  }
  return length;
}

}  // namespace

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<std::uint8_t>(text.front());
    if (byte >= 0x20 && byte < 0x7F) {
      out += text.front();
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = byte < 0x80 ? 0 : utf8_sequence_length(text);
    if (length == 0) {
      append_escape(out, "\\x", byte);
      // Only the bad byte is dropped, so the next one is judged afresh and may start a valid
      // sequence.
      text.remove_prefix(1);
      continue;
    }
    const auto second = static_cast<std::uint8_t>(text[1]);
    if (byte == 0xC2 && second < 0xA0) {  // U+0080 .. U+009F
      // For lead byte C2 the code point equals the second byte: C2 9B is U+009B.
      append_escape(out, "\\u00", second);
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string escape_controls_keeping_lines(std::string_view text) {
  std::string out;
  for (;;) {
    const std::size_t lf = text.find('\n');
    out += escape_controls(text.substr(0, lf));
    if (lf == std::string_view::npos) return out;
    out += '\n';
    text.remove_prefix(lf + 1);
  }
}

}  // namespace pelm
