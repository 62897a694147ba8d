#include "common/number_parse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace pelm {
namespace {

// Every single, and every midpoint between two neighbouring singles (the
// points where rounding changes), has at most 113 significant decimal digits
// (an odd multiple of 2^-150 below 2^-125 has that many).
// Cut after 200 digits, the value lies strictly between the same two such
// points as the whole digit string, or on the very point when the rest is all
// zeros; one '1' after the cut stands for a non-zero rest and keeps the value
// strictly inside. So these digits round exactly as the full text would.
constexpr std::size_t kKeptDigits = 200;

// The exponent is counted up to here and no further. The place of the leading
// digit moves it by less than the length of the text, which is far less than
// this, so a saturated exponent still gives 0 or an overflow as the exact one
// would, and the sums below stay well inside 64 bits.
constexpr std::int64_t kExponentCap = 100'000'000'000'000'000;

// For a leading digit at 10^39 or above the value exceeds the largest single;
// at 10^-47 or below it is under half the smallest one and rounds to 0.
constexpr std::int64_t kOverflowLead = 39;
constexpr std::int64_t kUnderflowLead = -47;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at `pos`; `pos` moves past it.
std::string_view take_digits(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

// The digits after an E, with their sign; empty when the E has none, and then
// the E is not part of the number.
struct ExponentText {
  std::string_view digits;
  bool negative = false;
};

ExponentText take_exponent(std::string_view text, std::size_t& pos) {
  if (pos >= text.size() || (text[pos] != 'e' && text[pos] != 'E')) return {};
  std::size_t p = pos + 1;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  const std::string_view digits = take_digits(text, p);
  if (digits.empty()) return {};
  pos = p;
  return {digits, negative};
}

std::int64_t saturated_exponent(const ExponentText& exponent) {
  std::int64_t value = 0;
  for (char c : exponent.digits) value = std::min(kExponentCap, value * 10 + (c - '0'));
  return exponent.negative ? -value : value;
}

// The mantissa from its first non-zero digit on, cut as kKeptDigits explains,
// with room after the digits for the exponent that from_chars will read. It is
// filled where it lies: its text is left unset for speed, so it is not copied.
struct Significand {
  std::array<char, kKeptDigits + 16> text;  // only the first `count` are set
  std::size_t count = 0;                    // 0 for a mantissa of zeros
  std::int64_t lead_power = 0;              // the power of ten of text[0]
};

void keep_digits(Significand& s, std::string_view digits, bool& rest_nonzero) {
  const std::string_view kept = digits.substr(0, kKeptDigits - s.count);
  std::copy(kept.begin(), kept.end(), s.text.begin() + static_cast<std::ptrdiff_t>(s.count));
  s.count += kept.size();
  if (digits.find_first_not_of('0', kept.size()) != std::string_view::npos) rest_nonzero = true;
}

void read_significand(std::string_view int_digits, std::string_view fraction_digits, Significand& s) {
  const std::size_t int_lead = int_digits.find_first_not_of('0');
  if (int_lead != std::string_view::npos) {
    int_digits.remove_prefix(int_lead);
    s.lead_power = static_cast<std::int64_t>(int_digits.size()) - 1;
  } else {
    const std::size_t fraction_lead = fraction_digits.find_first_not_of('0');
    if (fraction_lead == std::string_view::npos) return;
    int_digits = {};
    fraction_digits.remove_prefix(fraction_lead);
    s.lead_power = -static_cast<std::int64_t>(fraction_lead) - 1;
  }
  bool rest_nonzero = false;
  keep_digits(s, int_digits, rest_nonzero);
  keep_digits(s, fraction_digits, rest_nonzero);
  if (rest_nonzero) s.text[s.count++] = '1';
}

struct Magnitude {
  float value = 0.0F;
  bool overflow = false;
};

Magnitude overflowed() { return {HUGE_VALF, true}; }

// The significand times 10^exponent, correctly rounded to a single. What is
// left for from_chars is at most 201 digits with a small exponent, written
// after the digits.
Magnitude magnitude_of(Significand& s, std::int64_t exponent) {
  if (s.count == 0) return {};
  const std::int64_t lead = s.lead_power + exponent;
  if (lead >= kOverflowLead) return overflowed();
  if (lead <= kUnderflowLead) return {};
  char* end = s.text.data() + s.count;
  *end++ = 'e';
  end = std::to_chars(end, s.text.data() + s.text.size(), lead - static_cast<std::int64_t>(s.count - 1)).ptr;
  Magnitude result;
  if (std::from_chars(s.text.data(), end, result.value).ec == std::errc::result_out_of_range) {
    return lead > 0 ? overflowed() : Magnitude{};
  }
  return result;
}

}  // namespace

ParsedNumber parse_leading_number(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const std::string_view int_digits = take_digits(text, pos);
  std::string_view fraction_digits;
  if (pos < text.size() && text[pos] == '.') fraction_digits = take_digits(text, ++pos);
  if (int_digits.empty() && fraction_digits.empty()) return {};
  const ExponentText exponent = take_exponent(text, pos);

  Significand significand;
  read_significand(int_digits, fraction_digits, significand);
  const Magnitude magnitude = magnitude_of(significand, saturated_exponent(exponent));
  ParsedNumber result;
  result.length = pos;
  result.value = negative ? -magnitude.value : magnitude.value;
  result.overflow = magnitude.overflow;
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
