/*
 * Formats numbers with std::to_chars, which ignores the locale; short_text trims what fixed_text
 * returns.
 */
#include "station/figure_text.h"

#include <charconv>
#include <cmath>

namespace pelm::station {

std::string fixed_text(double value, int decimals) {
  if (!std::isfinite(value)) return "-";
  // A value that rounds to zero is shown without a sign.
  if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
  // The largest double has 309 digits before the point, so ordinary decimals fit; if they did not,
  // the error check below gives "-".
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "-";
  return std::string(text, result.ptr);
}

std::string short_text(double value, int decimals) {
  std::string text = fixed_text(value, decimals);
  // Without a point the zeros are part of the number: trimming "100" would leave "1".
  if (text.find('.') == std::string::npos) return text;
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace pelm::station
