/*
 * Writes values as JSON text. The free functions each return one finished piece, and json_array
 * and JsonObject join such pieces without looking inside them, so a plain string must go through
 * json_string first.
 */
#include "json/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace pelm {

std::string json_number(float value) {
  if (!std::isfinite(value)) return "null";
  std::array<char, 32> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  (void)error;  // 32 characters hold any single
  return std::string(digits.data(), end);
}

std::string json_bool(bool value) { return value ? "true" : "false"; }

std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; the cast lets UTF-8 through unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          std::array<char, 8> escape{};
          std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned>(c));
          quoted += escape.data();
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

std::string json_array(const std::vector<std::string>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : ", ") + values[i];
  return text + "]";
}

JsonObject& JsonObject::field(std::string_view key, const std::string& json_value) {
  // The text starts as a lone brace, so a size above 1 means a field is already there and a comma
  // is due.
  if (text_.size() > 1) text_ += ", ";
  text_ += json_string(key) + ": " + json_value;
  return *this;
}

}  // namespace pelm
