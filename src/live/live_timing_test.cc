/*
 * Checks the replay's due times and the frame rate as plain calculations, then a whole
 * ReplayFrames reading a small recording from a fake file system. Each test passes its own times
 * in, so nothing sleeps and results can be compared exactly. The replay tests call start() before
 * poll(), as due times count from there.
 */
#include "live/live_timing.h"

#include <gtest/gtest.h>

#include <memory>

#include "live/live_sources.h"
#include "fakes/fake_file_system.h"

namespace pelm {
namespace {

using namespace std::chrono;

const SteadyTime kStart = SteadyTime{} + hours(1);

// The first member is UTC and the second the offset, so `after` 0 is 13:00 UTC, 14:00 local.
LocalTime stamp(milliseconds after) {
  return {sys_days(December / 22 / 2026) + hours(13) + after, hours(1)};
}

TEST(ReplayPacing, TheNextFrameIsDueItsRecordedGapAfterTheOneBefore) {
  const struct {
    milliseconds previous, next;
    double speed;
    nanoseconds after;
  } cases[] = {
      {milliseconds(0), milliseconds(183), 1.0, milliseconds(183)},
      {milliseconds(0), milliseconds(183), 2.0, microseconds(91500)},
      {milliseconds(0), milliseconds(183), 0.5, milliseconds(366)},
      {milliseconds(1000), milliseconds(1000), 1.0, nanoseconds(0)},  // two frames in one millisecond
      {milliseconds(1000), milliseconds(400), 1.0, nanoseconds(0)},   // the clock was set back
      // A pause in the recording, or stamps far apart, play as 10 s.
      {milliseconds(0), seconds(10), 1.0, seconds(10)},
      {milliseconds(0), hours(2), 1.0, seconds(10)},
      {milliseconds(0), hours(2), 0.01, seconds(1000)},
      {milliseconds(0), hours(2), 100.0, milliseconds(100)},
      {milliseconds(0), milliseconds(500), 1e-300, seconds(50)},  // held to the slowest speed
  };
  for (const auto& c : cases) {
    // The two-hour rows fix the order of the steps: the gap is cut to 10 s first and then divided.
    // At speed 100 that gives 100 ms; dividing first would give 72 s, cut to 10 s.
    EXPECT_EQ(next_due(kStart, stamp(c.previous), stamp(c.next), c.speed) - kStart, c.after)
        << c.previous.count() << " -> " << c.next.count() << " at " << c.speed;
  }
  // Centuries apart, either way.
  const LocalTime first_year{sys_days(January / 1 / 0), minutes(0)};
  const LocalTime last_year{sys_days(December / 31 / 9999) + hours(23), minutes(0)};
  EXPECT_EQ(next_due(kStart, first_year, last_year, 0.01) - kStart, seconds(1000));
  EXPECT_EQ(next_due(kStart, last_year, first_year, 0.01) - kStart, nanoseconds(0));
  // Stamps of different offsets are compared as instants.
  const LocalTime later_in_utc{stamp(milliseconds(0)).utc + milliseconds(500), minutes(0)};
  // By local time the second stamp reads 13:00:00.5 against 14:00:00, which would count as running
  // backwards and give 0.
  EXPECT_EQ(next_due(kStart, stamp(milliseconds(0)), later_in_utc, 1.0) - kStart, milliseconds(500));
}

TEST(FrameRate, FramesPerSecondOverTheLatestFrames) {
  FrameRate rate;
  EXPECT_FALSE(rate.per_second());
  rate.add(kStart);
  EXPECT_FALSE(rate.per_second());
  rate.add(kStart + milliseconds(200));
  EXPECT_FLOAT_EQ(*rate.per_second(), 5.0F);
  // Sixteen frames 100 ms apart: only the latest eight periods count.
  for (int n = 1; n <= 16; ++n) rate.add(kStart + milliseconds(200 + 100 * n));
  // The nine times kept run from 1000 to 1800 ms after kStart: 8 periods in 0.8 s. The 200 ms
  // period at the beginning has dropped out.
  EXPECT_FLOAT_EQ(*rate.per_second(), 10.0F);
  rate.restart();
  rate.add(kStart + seconds(60));
  // One frame after a restart has no period yet, and the long gap before it must not count as one.
  EXPECT_FALSE(rate.per_second());
  rate.add(kStart + seconds(60) + milliseconds(250));
  EXPECT_FLOAT_EQ(*rate.per_second(), 4.0F);
}

// A recording of frames k = 1, 2, 3 (every value k) at 0, 500 and 1500 ms.
std::unique_ptr<RecordingReader> three_frames(FakeFileSystem& files) {
  std::string text = recording_header() + "\n";
  const int at_ms[] = {0, 500, 1500};
  for (int k = 0; k < 3; ++k) {
    RecordedFrame frame{stamp(milliseconds(at_ms[k])), {}};
    frame.values.fill(static_cast<std::uint8_t>(k + 1));
    text += recording_line(frame) + "\n";
  }
  files.files["r.csv"] = text;
  return std::make_unique<RecordingReader>(files, "r.csv");
}

// 0 stands for no frame, which is unambiguous because the recording's values start at 1.
int value_of(const std::optional<RawFrame>& frame) { return frame ? (*frame)[0] : 0; }

TEST(ReplayFrames, PlayAtTheRecordedPaceTimesTheSpeedAndPauseShiftsWhatIsLeft) {
  FakeFileSystem files;
  ReplayFrames replay(three_frames(files), "r.csv", 2.0);
  replay.start(kStart);
  EXPECT_EQ(value_of(replay.poll(kStart)), 1);
  // The recorded gap of 500 ms at speed 2.
  EXPECT_EQ(replay.deadline(), kStart + milliseconds(250));
  EXPECT_EQ(value_of(replay.poll(kStart + milliseconds(249))), 0);
  EXPECT_EQ(value_of(replay.poll(kStart + milliseconds(250))), 2);
  replay.pause(kStart + milliseconds(300));
  EXPECT_FALSE(replay.deadline());
  // By now frame 3 would be past due, but a paused replay hands out nothing.
  EXPECT_EQ(value_of(replay.poll(kStart + seconds(5))), 0);
  replay.start(kStart + milliseconds(1300));  // a pause of one second
  // Frame 3 was due at 250 + 1000 / 2 = 750 ms; the pause from 300 to 1300 ms moves that by 1000.
  EXPECT_EQ(replay.deadline(), kStart + milliseconds(1750));
  EXPECT_FALSE(replay.ended());
  EXPECT_EQ(value_of(replay.poll(kStart + milliseconds(1750))), 3);
  // The replay has ended as soon as the last frame is handed out, with no further poll needed.
  EXPECT_TRUE(replay.ended());
  EXPECT_FALSE(replay.deadline());
}

TEST(ReplayFrames, FramesDueTogetherShowAsTheNewest) {
  FakeFileSystem files;
  ReplayFrames replay(three_frames(files), "r.csv", 1.0);
  replay.start(kStart);
  // The frames are due at 0, 500 and 1500 ms, so a single poll at 2 s passes over the first two.
  EXPECT_EQ(value_of(replay.poll(kStart + seconds(2))), 3);
  EXPECT_TRUE(replay.ended());
  EXPECT_EQ(replay.name(), "Replay of r.csv");
  EXPECT_EQ(ReplayFrames(three_frames(files), "r.csv", 4.0).name(), "Replay of r.csv, 4 x");
}

}  // namespace
}  // namespace pelm
