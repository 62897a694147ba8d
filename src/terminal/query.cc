/*
 * Sends a terminal three requests in one string and picks the replies out of the bytes that come
 * back. The device attributes request stands last, so its reply marks the end of the exchange.
 * Each reply is searched for on its own by its opening bytes, so other bytes may stand before it
 * and one missing reply does not spoil the others. No state is kept between calls, so the same
 * parser can run on a growing buffer and again on the final one.
 */
#include "terminal/query.h"

#include <cctype>

#include "terminal_graphics/exchange.h"

namespace pelm {
namespace {

constexpr std::string_view kColorsName = "colors";
constexpr std::string_view kDeviceAttributes = "\033[c";
constexpr std::string_view kPaletteQuery = "\033]4;3;?\033\\";
// The answer names the colour again before its value: OSC 4 ; 3 ; rgb:...
constexpr std::string_view kPaletteAnswer = "\033]4;3;rgb:";
constexpr std::size_t kMostAnswerBytes = 512;

std::string hex_of(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Odd length or a character that is no hex digit gives nothing, while empty input gives an empty
// string, which the caller has to refuse itself. "323536" gives "256".
std::optional<std::string> text_of_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // Setting bit 0x20 folds upper case to lower: 'F' becomes 'f', so 15. The result means
    // something only for hex digits, hence the check before it is used.
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10; };
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
      return std::nullopt;
    }
    text += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  }
  return text;
}

}  // namespace

std::string colors_query() {
  return "\033P+q" + hex_of(kColorsName) + "\033\\" + std::string(kPaletteQuery) + std::string(kDeviceAttributes);
}

namespace {

// A valid XTGETTCAP answer: DCS 1 + r <hex name> = <hex value> ST, with a
// value of one to six digits.
std::optional<int> colors_answered(std::string_view received) {
  const std::string head = "\033P1+r" + hex_of(kColorsName) + "=";
  const std::size_t at = received.find(head);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t value = at + head.size();
  const std::size_t end = received.find("\033\\", value);
  if (end == std::string_view::npos) return std::nullopt;
  const std::optional<std::string> text = text_of_hex(received.substr(value, end - value));
  // Six digits reach 999999 at most, so the sum below cannot overflow an int.
  if (!text || text->empty() || text->size() > 6) return std::nullopt;
  int colors = 0;
  for (char c : *text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    colors = colors * 10 + (c - '0');
  }
  return colors;
}

// The palette's answer, ended by ST or BEL as the terminal chose.
bool palette_answered(std::string_view received) {
  const std::size_t at = received.find(kPaletteAnswer);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = received.substr(at + kPaletteAnswer.size());
  return rest.find("\033\\") != std::string_view::npos || rest.find('\a') != std::string_view::npos;
}

}  // namespace

QueryAnswers read_query_answers(std::string_view received) {
  QueryAnswers answers;
  // The device attributes answer: CSI ? ... c.
  const std::size_t attributes = received.find("\033[?");
  // The search starts at the attributes reply, since a 'c' may come earlier, as in "rgb:cdcd".
  answers.complete = attributes != std::string_view::npos &&
                     received.find('c', attributes) != std::string_view::npos;
  answers.colors = colors_answered(received);
  answers.palette = palette_answered(received);
  return answers;
}

ColourQuery ask_terminal_colors(SignalWatch& signals, int in, int out, std::chrono::milliseconds limit) {
  const auto complete = [](std::string_view received) { return read_query_answers(received).complete; };
  std::optional<std::string> received =
      exchange_with_terminal(signals, in, out, colors_query(), limit, kMostAnswerBytes, complete);
  if (!received) return {};
  // Braced initialisers run left to right, so the answers are read before the string is moved
  // away.
  ColourQuery query{true, read_query_answers(*received), std::move(*received)};
  return query;
}

}  // namespace pelm
