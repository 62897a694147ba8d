/*
 * Checks the step and the end ticks chosen for ordinary, flat and reversed ranges.
 */
#include "plot/axis.h"

#include <gtest/gtest.h>

namespace pelm::plot {
namespace {

TEST(Axis, TicksAreRoundStepsThatCoverTheData) {
  struct Case {
    double low, high, step, first, last;
  } cases[] = {
      {0, 10.2, 2, 0, 12},     {0, 1, 0.2, 0, 1},    {3.3, 3.9, 0.1, 3.3, 3.9}, {-7, 42, 10, -10, 50},
      {5, 5, 0.5, 4, 6},       {0, 0, 0.5, -1, 1},   {10, 0, 2, 0, 10},        {0, 1234, 500, 0, 1500},
  };
  // For 0..1234, a sixth is 205.7; 200 falls short, so the step is 500 and the last tick 1500. The
  // flat 5..5 is first widened to 4..6.
  for (const Case& c : cases) {
    const Ticks t = ticks_for(c.low, c.high);
    EXPECT_DOUBLE_EQ(t.step, c.step) << c.low << ".." << c.high;
    EXPECT_NEAR(t.at.front(), c.first, 1e-9) << c.low << ".." << c.high;
    EXPECT_NEAR(t.at.back(), c.last, 1e-9) << c.low << ".." << c.high;
    EXPECT_LE(t.at.size(), 12U);
  }
}

}  // namespace
}  // namespace pelm::plot
