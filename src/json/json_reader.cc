#include "json/json_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pelm {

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

const JsonValue* JsonValue::find(std::string_view key) const {
  for (const Member& member : members_) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A recursive descent over the text, each step bounded: the depth by the
// limit, every string and the count of values as they grow.
class Parser {
 public:
  Parser(std::string_view text, const JsonLimits& limits) : text_(text), limits_(limits) {}

  JsonValue document() {
    if (text_.size() > limits_.max_bytes) fail("the text is longer than " + std::to_string(limits_.max_bytes) + " bytes");
    JsonValue value = parse_value(0);
    skip_space();
    if (pos_ != text_.size()) fail("more follows the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw JsonError(pos_, what); }

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[pos_]; }

  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }

  void expect(char c) {
    if (peek() != c) fail(std::string("'") + c + "' expected");
    ++pos_;
  }

  void count_value() {
    if (++values_ > limits_.max_values) fail("more than " + std::to_string(limits_.max_values) + " values");
  }

  JsonValue parse_value(int depth) {
    skip_space();
    count_value();
    switch (peek()) {
      case '{': return parse_object(depth + 1);
      case '[': return parse_array(depth + 1);
      case '"': return JsonValue::string(parse_string());
      case 't': word("true"); return JsonValue::boolean(true);
      case 'f': word("false"); return JsonValue::boolean(false);
      case 'n': word("null"); return JsonValue();
      default: return JsonValue::number(parse_number());
    }
  }

  void word(std::string_view w) {
    if (text_.substr(pos_, w.size()) != w) fail("no value here");
    pos_ += w.size();
  }

  void check_depth(int depth) const {
    if (depth > limits_.max_depth) fail("nested deeper than " + std::to_string(limits_.max_depth));
  }

  JsonValue parse_array(int depth) {
    check_depth(depth);
    expect('[');
    std::vector<JsonValue> items;
    skip_space();
    if (peek() == ']') {
      ++pos_;
      return JsonValue::array(std::move(items));
    }
    for (;;) {
      items.push_back(parse_value(depth));
      skip_space();
      if (peek() == ']') {
        ++pos_;
        return JsonValue::array(std::move(items));
      }
      expect(',');
    }
  }

  JsonValue parse_object(int depth) {
    check_depth(depth);
    expect('{');
    std::vector<JsonValue::Member> members;
    skip_space();
    if (peek() == '}') {
      ++pos_;
      return JsonValue::object(std::move(members));
    }
    for (;;) {
      skip_space();
      const std::size_t key_at = pos_;
      std::string key = parse_string();
      for (const JsonValue::Member& member : members) {
        if (member.first == key) {
          pos_ = key_at;
          fail("the key \"" + key + "\" comes twice");
        }
      }
      skip_space();
      expect(':');
      JsonValue value = parse_value(depth);
      members.emplace_back(std::move(key), std::move(value));
      skip_space();
      if (peek() == '}') {
        ++pos_;
        return JsonValue::object(std::move(members));
      }
      expect(',');
    }
  }

  std::uint32_t hex4() {
    if (pos_ + 4 > text_.size()) fail("\\u needs four hex digits");
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(text_[pos_++]);
      if (digit < 0) fail("\\u needs four hex digits");
      code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return code;
  }

  std::uint32_t escaped_code() {
    std::uint32_t code = hex4();
    if (code >= 0xDC00 && code <= 0xDFFF) fail("a low surrogate without its high one");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (text_.substr(pos_, 2) != "\\u") fail("a high surrogate without its low one");
      pos_ += 2;
      const std::uint32_t low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) fail("a high surrogate without its low one");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    return code;
  }

  void escape(std::string& out) {
    const char c = peek();
    ++pos_;
    switch (c) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': append_utf8(out, escaped_code()); break;
      default: --pos_; fail("no such escape");
    }
  }

  std::string parse_string() {
    expect('"');
    std::string out;
    for (;;) {
      if (at_end()) fail("the string does not end");
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) fail("a control character in a string");
      ++pos_;
      if (c == '\\') {
        escape(out);
      } else {
        out += c;
      }
      if (out.size() > limits_.max_string_bytes) fail("a string longer than " + std::to_string(limits_.max_string_bytes) + " bytes");
    }
  }

  void digits() {
    if (!is_digit(peek())) fail("a digit expected");
    while (is_digit(peek())) ++pos_;
  }

  // The grammar first, then the conversion of exactly what it took.
  double parse_number() {
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (peek() == '0') {
      ++pos_;
    } else if (is_digit(peek())) {
      digits();
    } else {
      fail("no value here");
    }
    if (peek() == '.') {
      ++pos_;
      digits();
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      digits();
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
    // Beyond a double either way (1e999, 1e-999) is no number we hold.
    if (error != std::errc() || end != text_.data() + pos_ || !std::isfinite(value)) fail("a number beyond a double's range");
    return value;
  }

  std::string_view text_;
  const JsonLimits& limits_;
  std::size_t pos_ = 0;
  std::size_t values_ = 0;
};

}  // namespace

JsonValue parse_json(std::string_view text, const JsonLimits& limits) { return Parser(text, limits).document(); }

}  // namespace pelm
