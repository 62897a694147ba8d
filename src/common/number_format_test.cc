/*
 * Holds format_number() to exact strings, blanks included, mostly around the points where its
 * rounding or its form changes.
 */
#include "common/number_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelm {
namespace {

// 9999999 still fits seven digits and stays plain, while 10000000 turns to exponent form;
// 1234567.5 has eight digits and rounds to 1234568.
TEST(NumberFormat, Table) {
  struct Case {
    float value;
    const char* shown;
  } cases[] = {
      {0.0F, " 0 "},
      {-0.0F, " 0 "},
      {17.0F, " 17 "},
      {255.0F, " 255 "},
      {-3.0F, "-3 "},
      {0.05F, " .05 "},
      {1.0F / 100.0F, " .01 "},  // 0.0099999998 rounds to .01 first
      {0.005041F, " 5.041E-03 "},
      {0.010082F, " .010082 "},
      {-0.568F, "-.568 "},
      {0.1775F, " .1775 "},
      {0.2520501F, " .2520501 "},
      {0.8065605F, " .8065605 "},
      {1.5F, " 1.5 "},
      {90.0F, " 90 "},
      {-45.0F, "-45 "},
      {9999999.0F, " 9999999 "},
      {10000000.0F, " 1E+07 "},
      {12345678.0F, " 1.234568E+07 "},
      {0.0099999F, " 9.9999E-03 "},
      {1e-10F, " 1E-10 "},
      {-1.5e20F, "-1.5E+20 "},
      {123.4567F, " 123.4567 "},
      {1234567.5F, " 1234568 "},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.shown) << c.value;
}

TEST(NumberFormat, NegatedZeroShowsAsZero) {
  const float zero = 0.0F;
  // Both zeros compare equal to 0.0F, so the function returns before it looks at the sign bit.
  EXPECT_EQ(format_number(-zero), " 0 ");
}

}  // namespace
}  // namespace pelm
