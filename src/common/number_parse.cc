#include "common/number_parse.h"

#include <cctype>
#include <cmath>
#include <charconv>
#include <string>

namespace pelm {
namespace {

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::size_t skip_digits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return pos;
}

// Power of ten of the leading digit, to tell an overflow from an underflow
// when the value does not fit a single.
long magnitude_exponent(std::string_view mantissa, long exponent) {
  long int_digits = 0;
  bool seen_nonzero = false;
  long leading_fraction_zeros = 0;
  bool in_fraction = false;
  for (char c : mantissa) {
    if (c == '.') {
      in_fraction = true;
    } else if (is_digit(c)) {
      if (c != '0') seen_nonzero = true;
      if (!in_fraction && seen_nonzero) ++int_digits;
      if (in_fraction && !seen_nonzero) ++leading_fraction_zeros;
    }
  }
  return (int_digits > 0 ? int_digits - 1 : -leading_fraction_zeros - 1) + exponent;
}

}  // namespace

ParsedNumber parse_leading_number(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const std::size_t mantissa_start = pos;
  pos = skip_digits(text, pos);
  std::size_t digit_count = pos - mantissa_start;
  if (pos < text.size() && text[pos] == '.') {
    const std::size_t fraction_start = pos + 1;
    pos = skip_digits(text, fraction_start);
    digit_count += pos - fraction_start;
  }
  if (digit_count == 0) return {};
  const std::size_t mantissa_end = pos;

  long exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    std::size_t p = pos + 1;
    bool exp_negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) exp_negative = text[p++] == '-';
    const std::size_t exp_end = skip_digits(text, p);
    if (exp_end > p) {
      for (std::size_t i = p; i < exp_end && exponent < 100000; ++i) exponent = exponent * 10 + (text[i] - '0');
      if (exp_negative) exponent = -exponent;
      pos = exp_end;
    }
  }

  ParsedNumber result;
  result.length = pos;
  // from_chars takes no leading '+', and is independent of the locale.
  const std::string body(text.substr(mantissa_start, pos - mantissa_start));
  float value = 0.0F;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    const std::string_view mantissa = text.substr(mantissa_start, mantissa_end - mantissa_start);
    result.overflow = magnitude_exponent(mantissa, exponent) > 0;
    value = result.overflow ? HUGE_VALF : 0.0F;
  }
  result.value = negative ? -value : value;
  return result;
}

std::optional<float> parse_number_entry(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const ParsedNumber number = parse_leading_number(text);
  if (text.empty() || number.length != text.size() || number.overflow) return std::nullopt;
  return number.value;
}

}  // namespace pelm
