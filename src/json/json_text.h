#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelm {

// The little JSON the commands print: fixed shapes of numbers, flags and
// arrays, so a writer of its own is all it takes.

// The shortest decimal that reads back as the same single, so a script
// gets every bit of the value the screen rounds to seven digits; null for
// a value that is not finite, which JSON cannot hold.
std::string json_number(float value);
std::string json_bool(bool value);
// Quoted, with the characters JSON reserves escaped.
std::string json_string(std::string_view text);
// [a, b, c] of values already written as JSON.
std::string json_array(const std::vector<std::string>& values);

// {"key": value, ...} in the order the fields are added.
class JsonObject {
 public:
  JsonObject& field(std::string_view key, const std::string& json_value);
  std::string text() const { return text_ + "}"; }

 private:
  std::string text_ = "{";
};

}  // namespace pelm
