#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelm {

// JSON from outside (a file someone gave us) is read within limits, so that
// no text, however long or deep, costs more than they allow. The parsing is
// nlohmann's (non-recursive); this is the program's view of it.
struct JsonLimits {
  std::size_t max_bytes = std::size_t{1} << 20;  // of the whole text
  int max_depth = 16;                            // arrays and objects within each other
  std::size_t max_string_bytes = 4096;           // of one string, after its escapes
  std::size_t max_values = 200000;               // in the whole text
};

// What is wrong with a text read as JSON; `offset` is the byte (from 0)
// the reading stopped at, for text that is no JSON; 0 for a limit passed.
struct JsonError : std::runtime_error {
  JsonError(std::size_t at, const std::string& what)
      : std::runtime_error("byte " + std::to_string(at) + ": " + what), offset(at) {}
  std::size_t offset;
};

// One value of a JSON text. Numbers are held as doubles and are always
// finite; an object keeps its members in the order of the text, each key
// once.
class JsonValue {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  using Member = std::pair<std::string, JsonValue>;

  JsonValue() = default;
  static JsonValue boolean(bool value);
  static JsonValue number(double value);
  static JsonValue string(std::string value);
  static JsonValue array(std::vector<JsonValue> items);
  static JsonValue object(std::vector<Member> members);

  Type type() const { return type_; }
  bool is(Type type) const { return type_ == type; }
  // The value as its type; each is meant for a value of that type and
  // gives false, 0 or an empty list for any other.
  bool as_bool() const { return type_ == Type::kBool && flag_; }
  double as_number() const { return type_ == Type::kNumber ? number_ : 0.0; }
  const std::string& as_string() const { return text_; }
  const std::vector<JsonValue>& items() const { return items_; }
  const std::vector<Member>& members() const { return members_; }
  // The member of an object named `key`; null for none or for no object.
  const JsonValue* find(std::string_view key) const;

 private:
  Type type_ = Type::kNull;
  bool flag_ = false;
  double number_ = 0.0;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<Member> members_;
};

// The one value of `text` (white space around it allowed, nothing else).
// Raises JsonError for text that is no JSON, or that goes beyond a limit;
// a number beyond a double's range counts as no JSON.
JsonValue parse_json(std::string_view text, const JsonLimits& limits = {});

}  // namespace pelm
