#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace pelm {

struct ParsedNumber {
  float value = 0.0F;
  std::size_t length = 0;  // characters taken from the text; 0 when none
  bool overflow = false;   // too large for a single: value is then +-infinity
};

// Reads the decimal number at the very start of `text`: an optional sign,
// digits, an optional point with digits, an optional exponent (E or e, with an
// optional sign and digits). It stops at the first character that cannot
// continue the number. No spaces, hex, "inf", "nan" or locale forms: text
// that does not begin with a number gives 0 with length 0.
ParsedNumber parse_leading_number(std::string_view text);

// A typed number entry: one number and nothing else but spaces around it,
// within a single's range. Nothing for any other text.
std::optional<float> parse_number_entry(std::string_view text);

}  // namespace pelm
