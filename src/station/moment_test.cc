/*
 * Checks parse_moment() against one table of texts with their expected UTC milliseconds and
 * another of texts that must give none.
 */
#include "station/moment.h"

#include <gtest/gtest.h>

namespace pelm::station {
namespace {

using std::chrono::minutes;

constexpr std::int64_t kDay = 1798070400000;  // 2026-12-24T00:00:00Z

// The expected value is the typed time less its offset: 14:03 at an hour ahead of UTC is 13:03
// UTC, and at -0500 it is 19:03 UTC.
TEST(Moment, DatesAndTimesWithOrWithoutTheirOffset) {
  struct Case {
    const char* text;
    std::int64_t utc_ms;
  } cases[] = {
      {"2026-12-24", kDay - 60 * 60000},  // local: an hour ahead of UTC
      {"2026-12-24Z", kDay},
      {"2026-12-24T14:03", kDay + (13 * 60 + 3) * 60000},
      {"2026-12-24 14:03:07+00:00", kDay + ((14 * 60 + 3) * 60 + 7) * 1000},
      {"2026-12-24T14:03:07.5-0500", kDay + ((19 * 60 + 3) * 60 + 7) * 1000 + 500},
      {"2026-12-24T14:03:07.123+05:30", kDay + ((8 * 60 + 33) * 60 + 7) * 1000 + 123},
  };
  // `local` is an hour in each case, so a text with its own offset must also show that it ignores
  // `local`.
  for (const Case& c : cases) EXPECT_EQ(parse_moment(c.text, minutes(60)), c.utc_ms) << c.text;
}

TEST(Moment, AnythingElseIsNoMoment) {
  for (const char* text : {"", "yesterday", "2026-13-01", "2026-02-30", "2026-12-24T", "2026-12-24T25:00",
                           "2026-12-24T14", "2026-12-24T14:03:07.", "2026-12-24T14:03+1", "2026-12-24x",
                           "2026-12-24T14:03:07.1234", "20261224"}) {
    EXPECT_EQ(parse_moment(text, minutes(0)), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace pelm::station
