/*
 * Checks the number parser for value, length read and overflow flag. Short tables pin down where a
 * number ends. Longer cases are built from runs of zeros or nines, many of them a million digits,
 * so that the digit or exponent that decides the result lies far from the start. Those go through
 * expect_reads, which compares values bit for bit and wants the whole text consumed. The last test
 * feeds seeded random text to both the parser and strtof.
 */
#include "common/number_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace pelm {
namespace {

// Length tells a zero that was read from no number at all: "0x10" gives 0 with length 1, "inf"
// gives 0 with length 0. Values are compared with ==, which takes -0 and 0 as equal; the sign of a
// zero is checked by the LongCase tests.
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
    // Underflow does not count as overflow: "1e-60" gives 0 with the flag clear, and all 5
    // characters are still consumed.
    EXPECT_FALSE(n.overflow) << '"' << c.text << '"';
  }
}

TEST(NumberParse, OverflowIsFlagged) {
  // The last text has no exponent, so its range must be judged from the number of digits alone.
  // The isinf check accepts either sign; OverflowAndUnderflowBoundaries checks the sign.
  for (const char* text : {"1E99", "-1e39", "99999999999999999999999999999999999999999"}) {
    const ParsedNumber n = parse_leading_number(text);
    EXPECT_TRUE(n.overflow) << text;
    EXPECT_TRUE(std::isinf(n.value)) << text;
  }
}

TEST(NumberParse, RoundsToNearestSingle) {
  EXPECT_EQ(parse_leading_number("0.1").value, 0.1F);
  // From 2^24 = 16777216 on, singles are 2 apart, so 16777217 lies midway between 16777216 and
  // 16777218 and the tie goes to the even significand, 16777216.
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
  // Comparing optionals checks two things at once: that a value is there exactly when one is
  // expected, and that it is equal.
  for (const Case& c : cases) EXPECT_EQ(parse_number_entry(c.text), c.value) << '"' << c.text << '"';
}

std::string zeros(std::size_t n) { return std::string(n, '0'); }
std::string nines(std::size_t n) { return std::string(n, '9'); }
constexpr std::size_t kMillion = 1'000'000;

// Long texts are shown by their start and their length.
std::string shown(const std::string& text) {
  return '"' + text.substr(0, 40) + (text.size() > 40 ? "...\" (" + std::to_string(text.size()) + " chars)" : "\"");
}

// Bit for bit, so -0 and 0 differ.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

struct LongCase {
  std::string text;  // all of it is the number
  float value;
  bool overflow;
};

// Use this only for texts that are a number from end to end, since the length must equal the
// text's size. The value is compared by its bits, so a lost minus sign on a zero fails here.
void expect_reads(const LongCase& c) {
  const ParsedNumber n = parse_leading_number(c.text);
  EXPECT_EQ(bits(n.value), bits(c.value)) << shown(c.text) << " read " << n.value << ", not " << c.value;
  EXPECT_EQ(n.length, c.text.size()) << shown(c.text);
  EXPECT_EQ(n.overflow, c.overflow) << shown(c.text);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// The midpoint between 1 and the next single; and 2^-150, half the smallest.
const std::string kMidAboveOne = "1.000000059604644775390625";
// The exponent is left off so that a case can add digits before it: 2^-150 is about 7.006E-46, so
// each use ends in "E-46".
const std::string kHalfSmallest =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625";
// The last digit is 4 instead of 5, so the number stays below the midpoint even with a million
// nines after it.
const std::string kHalfSmallestLessOne =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015624";

TEST(NumberParse, FarDigitDecidesTheRounding) {
  // A parser that dropped digits beyond some fixed count would take the near ties for exact ones.
  // For example, "16777217", 300 zeros and "1E-301" is 16777217 + 10^-301, just above the
  // midpoint, so it must give 16777218; without the final 1 it is the tie itself and gives
  // 16777216.
  const LongCase cases[] = {
      {kMidAboveOne, 1.0F, false},  // a tie goes to the even neighbour
      {kMidAboveOne + zeros(kMillion), 1.0F, false},
      {kMidAboveOne + zeros(kMillion) + "1", std::nextafter(1.0F, 2.0F), false},
      {"16777217." + zeros(kMillion), 16777216.0F, false},
      {"16777217." + zeros(kMillion) + "1", 16777218.0F, false},
      {"16777216." + nines(kMillion), 16777216.0F, false},  // just under the midpoint
      {"16777217" + zeros(300) + "1E-301", 16777218.0F, false},  // the far digit in the integer part
      {"16777217" + zeros(300) + "E-300", 16777216.0F, false},
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(NumberParse, DigitPlaceOffsetsAHugeExponent) {
  // The exponent and the place of the first nonzero digit must be combined before either is judged
  // too large. After a million zeros the 1 stands at 10^-1000001, so E+1000005 makes it 10^4, an
  // ordinary value, while E+1000040 makes it 10^39, out of range. Leading zeros in the exponent
  // itself must not count towards its size.
  const LongCase cases[] = {
      {"0." + zeros(kMillion) + "1E+1000005", 1e4F, false},
      {"0." + zeros(kMillion) + "1E+" + zeros(200'000) + "1000005", 1e4F, false},  // exponent of 200007 digits
      {"0." + zeros(kMillion) + "1E+1000040", kInf, true},
      {"1" + zeros(kMillion) + "E-1000000", 1.0F, false},
      {"-25" + zeros(kMillion) + "E-1000001", -2.5F, false},
      {"1" + zeros(kMillion) + "E-1000050", 0.0F, false},
      {"1" + zeros(kMillion) + "E-" + zeros(200'000) + "1000050", 0.0F, false},
      {"1E" + zeros(kMillion) + "5", 1e5F, false},
      {"1E+" + nines(200'000), kInf, true},
      {"-1E+" + nines(200'000), -kInf, true},
      {"1E-" + nines(200'000), 0.0F, false},
      {"-1E-" + nines(200'000), -0.0F, false},
      {"0E" + nines(200'000), 0.0F, false},  // zero stays zero, however large the exponent
      {"-0.0E" + nines(200'000), -0.0F, false},
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(NumberParse, LeadingZerosAreSkipped) {
  // Zeros before the first nonzero digit carry no precision but still count in the length, and
  // those after the point shift the scale: 30 zeros and then 25 is 2.5E-31, which E31 brings back
  // to 2.5.
  const LongCase cases[] = {
      {zeros(kMillion) + "1.5", 1.5F, false},
      {"-" + zeros(kMillion) + "." + zeros(30) + "25E31", -2.5F, false},
      {"." + zeros(kMillion), 0.0F, false},
      {zeros(kMillion) + "." + zeros(kMillion) + "E99999999", 0.0F, false},
      {"+" + zeros(kMillion) + "16777217." + zeros(kMillion) + "1", 16777218.0F, false},
  };
  for (const auto& c : cases) expect_reads(c);
}

TEST(NumberParse, OverflowAndUnderflowBoundaries) {
  const float max = std::numeric_limits<float>::max();
  // This is 2^-149, the step between subnormals, whereas numeric_limits::min() used below is the
  // smallest normal single.
  const float smallest = std::numeric_limits<float>::denorm_min();
  // The largest single has an odd significand, so the midpoint above it, 2^128 - 2^103, rounds
  // away to 2^128 and overflows. At the other end the tie at 2^-150 lies between 0 and the
  // smallest single and goes to 0, the even one; any nonzero digit beyond it must give the
  // smallest single instead.
  const LongCase cases[] = {
      {"340282346638528859811704183484516925440", max, false},  // the largest single, exactly
      {"340282356779733661637539395458142568447." + nines(kMillion), max, false},
      {"340282356779733661637539395458142568448", kInf, true},  // the tie rounds up, out of range
      {"-3.40282356779733661637539395458142568448E38", -kInf, true},
      {"3.4028236E38", kInf, true},
      {kHalfSmallest + "E-46", 0.0F, false},  // the tie rounds to even: 0
      {kHalfSmallest + zeros(kMillion) + "1E-46", smallest, false},
      {"-" + kHalfSmallestLessOne + nines(kMillion) + "E-46", -0.0F, false},
      {"1.4E-45", smallest, false},
      {"1.1754942E-38", std::nextafter(std::numeric_limits<float>::min(), 0.0F), false},  // the largest subnormal
      {"1E-40", 1e-40F, false},
      {"1E-46", 0.0F, false},
      {"1E38", 1e38F, false},
  };
  for (const auto& c : cases) expect_reads(c);
}

// Any text of digits, points, signs and exponents, against the C library's
// own reading of the same characters.
TEST(NumberParse, AgreesWithStrtof) {
  // The fixed seed repeats the same texts on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(20240601);
  // strtof also takes leading spaces, hex, "inf" and "nan", which the parser refuses. The alphabet
  // cannot spell any of these, so the two must agree on every text.
  const std::string alphabet = "0000000123456789..eE+-";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(1, 300)(random);
    for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
    // Every other text is given the shape of a number: an integer part of 0 to 999, a point, up to
    // 250 random characters and an exponent of -200 to 199. A stray sign or second point among the
    // random characters may still end it early.
    if (i % 2 == 0) text = std::to_string(random() % 1000) + "." + text.substr(0, 250) + "e" + std::to_string(static_cast<int>(random() % 400) - 200);
    const ParsedNumber n = parse_leading_number(text);
    char* end = nullptr;
    const float expected = std::strtof(text.c_str(), &end);
    // strtof leaves end at the start when it converts nothing, which matches the parser's length
    // of 0.
    ASSERT_EQ(n.length, static_cast<std::size_t>(end - text.c_str())) << text;
    ASSERT_EQ(bits(n.value), bits(expected)) << text;
    // No text here can spell infinity, so an infinite result from strtof means overflow.
    ASSERT_EQ(n.overflow, std::isinf(expected)) << text;
  }
}

}  // namespace
}  // namespace pelm
