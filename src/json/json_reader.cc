/*
 * Reads JSON text into JsonValue trees within set limits. parse_json checks the length, then lets
 * nlohmann parse while a Limits object sees each event through the callback and throws at the
 * first breach. Only a tree that got through whole is copied by ours into the program's own type,
 * so the recursion there is bounded by the depth limit.
 */
#include "json/json_reader.h"

#include <nlohmann/json.hpp>

#include <set>

namespace pelm {

// Each of these factories sets the type and the one field that belongs to it. The others keep
// their defaults, which is what gives the accessors their empty results for a wrong type.
JsonValue JsonValue::boolean(bool value) {
  JsonValue v;
  v.type_ = Type::kBool;
  v.flag_ = value;
  return v;
}

JsonValue JsonValue::number(double value) {
  JsonValue v;
  v.type_ = Type::kNumber;
  v.number_ = value;
  return v;
}

JsonValue JsonValue::string(std::string value) {
  JsonValue v;
  v.type_ = Type::kString;
  v.text_ = std::move(value);
  return v;
}

JsonValue JsonValue::array(std::vector<JsonValue> items) {
  JsonValue v;
  v.type_ = Type::kArray;
  v.items_ = std::move(items);
  return v;
}

JsonValue JsonValue::object(std::vector<Member> members) {
  JsonValue v;
  v.type_ = Type::kObject;
  v.members_ = std::move(members);
  return v;
}

// A value that is no object has no members, so the loop needs no type check. The pointer refers
// into this value and is good only as long as it lives and is not changed.
const JsonValue* JsonValue::find(std::string_view key) const {
  for (const Member& member : members_) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

namespace {

using Parsed = nlohmann::ordered_json;
using Event = Parsed::parse_event_t;

// Watches the parse as it goes and stops it at the first limit passed, so
// that nothing beyond the limits is ever built: nesting, strings and the
// count of values, and each object's keys, which must differ.
class Limits {
 public:
  explicit Limits(const JsonLimits& limits) : limits_(limits) {}

  // The result is always true because false would make the parser silently drop a value; a breach
  // leaves by exception instead.
  bool take(int depth, Event event, const Parsed& value) {
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        // The outermost container starts at depth 0, hence the + 1: with a limit of 3 the third
        // bracket gives 2 + 1 and passes, the fourth gives 4 and fails.
        if (depth + 1 > limits_.max_depth) fail("nested deeper than " + std::to_string(limits_.max_depth));
        count();
        // One set of keys per open object, the innermost at the back. Arrays push none, and the
        // set goes when its object ends, so the same key may occur in different objects.
        if (event == Event::object_start) keys_.emplace_back();
        break;
      case Event::object_end:
        keys_.pop_back();
        break;
      case Event::key:
        check_string(value.get_ref<const std::string&>());
        // The check has to happen at the key event, since the finished tree would no longer show
        // that a key had come twice.
        if (!keys_.back().insert(value.get<std::string>()).second) {
          fail("the key \"" + value.get<std::string>() + "\" comes twice");
        }
        break;
      case Event::value:
        count();
        if (value.is_string()) check_string(value.get_ref<const std::string&>());
        break;
      case Event::array_end:
        break;
    }
    return true;
  }

 private:
  [[noreturn]] static void fail(const std::string& what) { throw JsonError(0, what); }
  void count() {
    // Arrays and objects count as values too, keys do not: [1,2,3] makes four.
    if (++values_ > limits_.max_values) fail("more than " + std::to_string(limits_.max_values) + " values");
  }
  void check_string(const std::string& text) const {
    if (text.size() > limits_.max_string_bytes) {
      fail("a string longer than " + std::to_string(limits_.max_string_bytes) + " bytes");
    }
  }

  // Held by reference, so the limits must outlive the parse.
  const JsonLimits& limits_;
  std::size_t values_ = 0;
  std::vector<std::set<std::string>> keys_;
};

// The parsed tree as ours; its depth is within the limits by now.
JsonValue ours(const Parsed& parsed) {
  switch (parsed.type()) {
    case Parsed::value_t::boolean: return JsonValue::boolean(parsed.get<bool>());
    case Parsed::value_t::number_integer:
    case Parsed::value_t::number_unsigned:
    // Integers become doubles as well, so those beyond 2^53 may lose their last digits.
    case Parsed::value_t::number_float: return JsonValue::number(parsed.get<double>());
    case Parsed::value_t::string: return JsonValue::string(parsed.get<std::string>());
    case Parsed::value_t::array: {
      std::vector<JsonValue> items;
      items.reserve(parsed.size());
      for (const Parsed& item : parsed) items.push_back(ours(item));
      return JsonValue::array(std::move(items));
    }
    case Parsed::value_t::object: {
      std::vector<JsonValue::Member> members;
      members.reserve(parsed.size());
      for (const auto& [key, item] : parsed.items()) members.emplace_back(key, ours(item));
      return JsonValue::object(std::move(members));
    }
    default: return JsonValue();
  }
}

}  // namespace

JsonValue parse_json(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.max_bytes) {
    throw JsonError(limits.max_bytes, "the text is longer than " + std::to_string(limits.max_bytes) + " bytes");
  }
  Limits watch(limits);
  const Parsed::parser_callback_t callback = [&watch](int depth, Event event, Parsed& value) {
    return watch.take(depth, event, value);
  };
  Parsed parsed;
  // parse_error derives from exception and so must be caught first. The JsonError thrown by Limits
  // is neither, and passes both handlers unchanged.
  try {
    parsed = Parsed::parse(text.begin(), text.end(), callback);
  } catch (const Parsed::parse_error& e) {
    // The byte it stopped at, counted from 1 there.
    throw JsonError(e.byte > 0 ? e.byte - 1 : 0, e.what());
  } catch (const Parsed::exception& e) {
    throw JsonError(0, e.what());  // a number beyond a double's range
  }
  return ours(parsed);
}

}  // namespace pelm
