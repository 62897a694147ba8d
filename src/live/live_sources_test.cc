#include "live/live_sources.h"

#include <gtest/gtest.h>

#include "support/test_program.h"

namespace pelm {
namespace {

using namespace std::chrono_literals;

// A failure met while the view is paused is told, but no request follows
// until the operator goes on: a paused view shows no new frames.
TEST(SensorFrames, AFailureWhilePausedWaitsUntilTheViewGoesOn) {
  OpenedProgram p;
  SensorFrames frames(p.sensor);
  const SteadyTime start{};
  frames.start(start);
  frames.pause(start + 1ms);
  EXPECT_EQ(frames.recover(start + 2ms), "trying again when the view goes on");
  EXPECT_EQ(frames.deadline(), std::nullopt);

  frames.start(start + 5s);
  EXPECT_EQ(frames.deadline(), start + 5s);
  EXPECT_EQ(frames.recover(start + 6s), "trying again every second");
  EXPECT_EQ(frames.deadline(), start + 6s + SensorFrames::kRetryPause);
}

}  // namespace
}  // namespace pelm
