#include "common/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelm {
namespace {

constexpr int kSignificantDigits = 7;

struct Decimal {
  std::string digits;  // significant digits, no trailing zeros, at least one
  int exponent = 0;    // power of ten of the first digit
};

// Rounds to 7 significant digits first; the form is chosen from the rounded
// value, so 1/100 in single precision (0.0099999998) shows as .01.
Decimal round_to_decimal(double magnitude) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*e", kSignificantDigits - 1, magnitude);
  Decimal d;
  for (const char* p = buf; *p != 'e'; ++p) {
    if (*p != '.') d.digits += *p;
  }
  d.exponent = std::atoi(std::strchr(buf, 'e') + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string exponent_form(const Decimal& d) {
  std::string s(1, d.digits[0]);
  if (d.digits.size() > 1) s += "." + d.digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "E%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
  return s + exp;
}

std::string fixed_form(const Decimal& d) {
  if (d.exponent < 0) return "." + std::string(-d.exponent - 1, '0') + d.digits;
  const auto int_digits = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= int_digits) return d.digits + std::string(int_digits - d.digits.size(), '0');
  return d.digits.substr(0, int_digits) + "." + d.digits.substr(int_digits);
}

}  // namespace

std::string format_number(float value) {
  if (value == 0.0F) return " 0 ";  // also -0
  const std::string sign = std::signbit(value) ? "-" : " ";
  if (!std::isfinite(value)) return sign + (std::isnan(value) ? "NAN " : "INF ");
  const Decimal d = round_to_decimal(std::fabs(static_cast<double>(value)));
  const bool exponent = d.exponent < -2 || d.exponent >= kSignificantDigits;
  return sign + (exponent ? exponent_form(d) : fixed_form(d)) + " ";
}

}  // namespace pelm
