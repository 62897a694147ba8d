/*
 * Tests parse_json from text to JsonValue: what valid text yields, at which byte bad text is
 * refused, and where each limit lies. The limit tests mostly pair a text that just fits with one
 * that goes a single step further.
 */
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace pelm {
namespace {

TEST(JsonReader, ReadsEveryKindOfValue) {
  const JsonValue doc = parse_json(
      " {\"pad\": \"left \\\"A\\\" \\u00e9\\ud83d\\ude00\", \"levels\": [20, 50.5, -1e2, 0],"
      " \"dead\": [true, false, null], \"empty\": {}, \"none\": []}\r\n");
  ASSERT_TRUE(doc.is(JsonValue::Type::kObject));
  EXPECT_EQ(doc.find("pad")->as_string(), "left \"A\" \xC3\xA9\xF0\x9F\x98\x80");
  const auto& levels = doc.find("levels")->items();
  ASSERT_EQ(levels.size(), 4U);
  EXPECT_EQ(levels[1].as_number(), 50.5);
  EXPECT_EQ(levels[2].as_number(), -100.0);
  const auto& dead = doc.find("dead")->items();
  EXPECT_TRUE(dead[0].as_bool());
  EXPECT_FALSE(dead[1].as_bool());
  EXPECT_TRUE(dead[2].is(JsonValue::Type::kNull));
  EXPECT_TRUE(doc.find("empty")->members().empty());
  EXPECT_TRUE(doc.find("none")->is(JsonValue::Type::kArray));
  EXPECT_EQ(doc.find("missing"), nullptr);
  EXPECT_EQ(doc.members().front().first, "pad");  // the text's order
}

// The offset is the byte the reading stopped at; 0 where a rule of ours
// (keys once, numbers within a double) refused the text.
TEST(JsonReader, RefusesWhatIsNoJsonAndSaysWhere) {
  // For text that ends too early the offset is its length, as 2 for "1.". A lone high surrogate is
  // refused at byte 7, the closing quote, because a second escape had to follow there.
  struct Case {
    const char* text;
    std::size_t offset;
  } cases[] = {
      {"", 0},          {"[1,]", 3},       {"[1 2]", 3},        {"{\"a\":1,\"a\":2}", 0},
      {"01", 1},        {"1.", 2},         {"-", 1},            {"1e", 2},
      {"+1", 0},        {"1e999", 0},      {"\"\\x\"", 2},      {"\"a\x01\"", 2},
      {"\"abc", 4},     {"tru", 3},        {"[1] x", 4},        {"\"\\ud800\"", 7},
      {"\"\\udc00\"", 6}, {"\"\\u12g4\"", 5}, {"{1:2}", 1},      {"NaN", 0},
  };
  for (const Case& c : cases) {
    try {
      parse_json(c.text);
      // Reached only when parse_json returns, which for these texts is a failure.
      ADD_FAILURE() << "read: " << c.text;
    } catch (const JsonError& e) {
      EXPECT_EQ(e.offset, c.offset) << c.text << ": " << e.what();
    }
  }
}

TEST(JsonReader, KeepsToItsLimits) {
  const JsonLimits limits{.max_bytes = 64, .max_depth = 3, .max_string_bytes = 5, .max_values = 6};
  EXPECT_NO_THROW(parse_json("[[[1]]]", limits));
  EXPECT_THROW(parse_json("[[[[1]]]]", limits), JsonError);
  EXPECT_NO_THROW(parse_json("\"abcde\"", limits));
  EXPECT_THROW(parse_json("\"abcdef\"", limits), JsonError);
  EXPECT_THROW(parse_json("\"\\u00e9\\u00e9\\u00e9\"", limits), JsonError);  // six bytes once unescaped
  EXPECT_NO_THROW(parse_json("[1,2,3,4,5]", limits));
  // The array itself is the seventh value here; with five numbers it makes six and fits.
  EXPECT_THROW(parse_json("[1,2,3,4,5,6]", limits), JsonError);
  // White space counts towards the length: 65 blanks and a digit are 66 bytes against 64.
  EXPECT_THROW(parse_json(std::string(65, ' ') + "1", limits), JsonError);
  // Deep nesting of the default limits fails fast instead of taking the stack.
  EXPECT_THROW(parse_json(std::string(100000, '[')), JsonError);
}

}  // namespace
}  // namespace pelm
