/*
 * Feeds the watch made-up frames that differ only in how many elements are pressed, since nothing
 * else of a frame matters to it. Most of the behaviour is checked as a string with one letter per
 * frame, which shows the frame where each change happens; starting over and the threshold have
 * tests of their own.
 */
#include "station_screen/pad_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelm {
namespace {

using Seen = PadWatch::Seen;

// A frame with `pressed` elements firmly pressed and the rest reading what
// an empty pad reads.
RawFrame with_pressed(int pressed) {
  // The rest read the highest value that does not count as pressed, so an off-by-one in that
  // comparison would press the whole pad.
  RawFrame frame;
  frame.fill(PadWatch::kEmptyPadReads);
  for (int i = 0; i < pressed; ++i) frame[static_cast<std::size_t>(i)] = 20;
  return frame;
}

// What the watch makes of frames pressing these counts of elements, with a
// threshold of 20: one letter per frame, W waiting, S settling, I inspect
// this one, L the part inspected still lies there.
std::string seen_of(const std::vector<int>& counts) {
  // A new watch for each row of the table, so no row inherits a part from the one before.
  PadWatch watch(20);
  std::string seen;
  for (const int pressed : counts) {
    switch (watch.take(with_pressed(pressed))) {
      case Seen::kWaiting: seen += 'W'; break;
      case Seen::kSettling: seen += 'S'; break;
      case Seen::kStill: seen += 'I'; break;
      case Seen::kLying: seen += 'L'; break;
    }
  }
  return seen;
}

// In the row that wanders by three, 70, 73, 70 and 73, 70, 71 both spread by 3; only 70, 71, 72
// stays within 2, on the fifth frame.
TEST(PadWatch, InspectsAPartOnceItLiesStillAndAgainOnlyAfterItWasLiftedOff) {
  const struct {
    const char* what;
    std::vector<int> counts;
    const char* seen;
  } cases[] = {
      {"placed, still for three frames, lifted", {0, 70, 70, 70, 70, 70, 0, 0}, "WSSILLWW"},
      {"at the threshold is no part; one above is", {20, 20, 21, 21, 21}, "WWSSI"},
      {"wandering by two elements is lying still", {70, 72, 71}, "SSI"},
      {"by three it is not, until three frames agree", {70, 73, 70, 71, 72}, "SSSSI"},
      {"lifted before it lay still", {70, 70, 0, 70, 70, 70}, "SSWSSI"},
      {"a part that rocks is inspected once", {70, 70, 70, 15, 12, 70, 70, 70}, "SSILLLLL"},
      {"lifted off below half the threshold", {70, 70, 70, 10, 9, 70, 70, 70}, "SSILWSSI"},
      {"the next part right after", {70, 70, 70, 0, 40, 40, 40}, "SSIWSSI"},
  };
  for (const auto& c : cases) EXPECT_EQ(seen_of(c.counts), c.seen) << c.what;
}

TEST(PadWatch, StartingOverForgetsTheFramesButNotAnInspectedPart) {
  PadWatch watch(20);
  watch.take(with_pressed(70));
  watch.take(with_pressed(70));
  watch.start_over();
  EXPECT_EQ(watch.take(with_pressed(70)), Seen::kSettling);
  EXPECT_EQ(watch.take(with_pressed(70)), Seen::kSettling);
  EXPECT_EQ(watch.take(with_pressed(70)), Seen::kStill);
  watch.start_over();
  // The part was already reported still, so it must show as lying and not settle a second time.
  EXPECT_EQ(watch.take(with_pressed(70)), Seen::kLying);
  watch.inspected();
  EXPECT_EQ(watch.take(with_pressed(0)), Seen::kWaiting);
}

TEST(PadWatch, TheThresholdIsAQuarterOfTheReferencesPressedElements) {
  // 70 / 4 = 17.5, which rounds up to 18; 4 / 4 = 1 is raised to the least threshold.
  EXPECT_EQ(place_threshold(70.0), 18);
  EXPECT_EQ(place_threshold(4.0), PadWatch::kLeastThreshold);
  EXPECT_EQ(place_threshold(0.0), PadWatch::kLeastThreshold);
  EXPECT_EQ(place_threshold(-1.0), PadWatch::kLeastThreshold);
  EXPECT_EQ(PadWatch(0).threshold(), PadWatch::kLeastThreshold);
  RawFrame frame{};
  frame[0] = PadWatch::kEmptyPadReads;
  frame[1] = PadWatch::kEmptyPadReads + 1;
  frame[159] = 255;
  EXPECT_EQ(pressed_elements(frame), 2);
}

}  // namespace
}  // namespace pelm
