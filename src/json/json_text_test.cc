/*
 * Tests the JSON writers by comparing their exact text, spacing included, and for numbers also by
 * reading the text back.
 */
#include "json/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace pelm {
namespace {

// One third needs eight digits to be told from its neighbours, while .1 + .2 in single precision
// needs just one. Very small and very large values take an exponent because that is shorter.
TEST(Json, NumbersAreTheShortestThatReadBackAsTheSameSingle) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {17.0F, "17"},           {0.0F, "0"},          {0.05F, "0.05"},
      {0.1F + 0.2F, "0.3"},    {1.0F / 3, "0.33333334"}, {-5.7106094F, "-5.7106094"},
      {1e-7F, "1e-07"},        {3e38F, "3e+38"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_number(c.value), c.text);
    EXPECT_EQ(std::stof(json_number(c.value)), c.value) << c.text;
  }
  // JSON has no infinity or NaN.
  EXPECT_EQ(json_number(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(json_number(std::nanf("")), "null");
}

TEST(Json, StringsObjectsAndArrays) {
  EXPECT_EQ(json_string("a\"b\\c\n\t\x01"), "\"a\\\"b\\\\c\\n\\t\\u0001\"");
  EXPECT_EQ(json_array({}), "[]");
  EXPECT_EQ(json_array({"1", json_bool(true)}), "[1, true]");
  EXPECT_EQ(JsonObject().text(), "{}");
  // The key is escaped like any string, but the value goes in as it stands.
  EXPECT_EQ(JsonObject().field("a", "1").field("b\"", json_bool(false)).text(), "{\"a\": 1, \"b\\\"\": false}");
}

}  // namespace
}  // namespace pelm
