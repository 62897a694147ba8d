#include "live/rate_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pelm {
namespace {

using Ms = std::chrono::milliseconds;

// Which of the events coming at `times` (ms) go through.
std::string admitted(double per_second, const std::vector<int>& times) {
  RateLimit limit(per_second);
  const SteadyTime start{};
  std::string marks;
  for (const int t : times) marks += limit.admits(start + Ms(t)) ? 'x' : '.';
  return marks;
}

TEST(RateLimit, LetsOneThroughAFullPeriodAfterTheLastThatWent) {
  const struct {
    double per_second;
    std::vector<int> times;
    std::string admitted;
  } cases[] = {
      {5, {0}, "x"},                                        // the first always goes
      {5, {0, 199, 200}, "x.x"},  // a full period, not a moment less
      {5, {0, 100, 150, 199, 200, 201, 399, 400}, "x...x..x"},
      // Frames of the line (192 ms) under 5 a second: every other one, as
      // one a period after the last sent would be early.
      {5, {0, 192, 384, 576, 768, 960}, "x.x.x."},
      {2, {0, 192, 384, 576, 768, 960, 1152}, "x..x..x"},
      {10, {0, 192, 384, 576}, "xxxx"},                     // slower than the rate: all
      {0.01, {0, 60000, 99999, 100000}, "x..x"},            // once in 100 s
      {5, {1000, 500, 1200}, "x.x"},                        // an earlier time is no later frame
  };
  for (const auto& c : cases) {
    EXPECT_EQ(admitted(c.per_second, c.times), c.admitted) << c.per_second << " a second";
  }
}

// However the frames come, no second holds more than the rate.
TEST(RateLimit, NoWindowOfASecondHoldsMoreThanTheRate) {
  for (const double per_second : {1.0, 2.5, 5.0}) {
    RateLimit limit(per_second);
    std::vector<SteadyTime> sent;
    const SteadyTime start{};
    for (int t = 0; t < 10000; t += 7) {
      if (limit.admits(start + Ms(t))) sent.push_back(start + Ms(t));
    }
    for (std::size_t i = 0; i < sent.size(); ++i) {
      std::size_t in_window = 0;
      for (std::size_t j = i; j < sent.size() && sent[j] - sent[i] < std::chrono::seconds(1); ++j) ++in_window;
      EXPECT_LE(static_cast<double>(in_window), std::ceil(per_second)) << per_second;
    }
    EXPECT_GE(static_cast<double>(sent.size()), per_second * 10 * 0.9) << "and it does not starve";
  }
}

}  // namespace
}  // namespace pelm
