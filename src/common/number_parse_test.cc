#include "common/number_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace pelm {
namespace {

TEST(NumberParse, Table) {
  struct Case {
    const char* text;
    float value;
    std::size_t length;
  } cases[] = {
      {"12", 12.0F, 2},
      {"12,5", 12.0F, 2},
      {"1.5", 1.5F, 3},
      {"-.5", -0.5F, 3},
      {"+3", 3.0F, 2},
      {"2x", 2.0F, 1},
      {"6abc", 6.0F, 1},
      {"1.2", 1.2F, 3},
      {"00", 0.0F, 2},
      {"5.041E-03", 0.005041F, 9},
      {"1e3", 1000.0F, 3},
      {"1E", 1.0F, 1},      // an exponent needs digits
      {"1E+", 1.0F, 1},
      {"3.", 3.0F, 2},
      {".", 0.0F, 0},
      {"-", 0.0F, 0},
      {"", 0.0F, 0},
      {"a", 0.0F, 0},
      {" 12", 0.0F, 0},     // no blanks before the number
      {"0x10", 0.0F, 1},    // no hex: the 0 alone
      {"inf", 0.0F, 0},
      {"nan", 0.0F, 0},
      {"1e-60", 0.0F, 5},   // too small for a single: 0
  };
  for (const auto& c : cases) {
    const ParsedNumber n = parse_leading_number(c.text);
    EXPECT_EQ(n.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(n.length, c.length) << '"' << c.text << '"';
    EXPECT_FALSE(n.overflow) << '"' << c.text << '"';
  }
}

TEST(NumberParse, OverflowIsFlagged) {
  for (const char* text : {"1E99", "-1e39", "99999999999999999999999999999999999999999"}) {
    const ParsedNumber n = parse_leading_number(text);
    EXPECT_TRUE(n.overflow) << text;
    EXPECT_TRUE(std::isinf(n.value)) << text;
  }
}

TEST(NumberParse, RoundsToNearestSingle) {
  EXPECT_EQ(parse_leading_number("0.1").value, 0.1F);
  EXPECT_EQ(parse_leading_number("16777217").value, 16777216.0F);
}

TEST(NumberEntry, OneNumberAndNothingElseButSpaces) {
  struct Case {
    const char* text;
    std::optional<float> value;
  } cases[] = {
      {"5", 5.0F},       {" 5 ", 5.0F},       {"  -2.5E-1", -0.25F}, {".05", 0.05F}, {"5x", std::nullopt},
      {"5 5", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt},  {"\t5", std::nullopt},
      {"1E39", std::nullopt},  // beyond a single
      {"5%", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_number_entry(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace pelm
