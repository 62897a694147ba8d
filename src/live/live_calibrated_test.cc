// The live view under a calibration: the force figures and the strip come
// in beside what the view shows without one.
#include <gtest/gtest.h>

#include <string>

#include "calibration/calibration_file.h"
#include "common/sensor_line.h"
#include "fakes/fake_timeline.h"
#include "live/live.h"
#include "storage/recording.h"
#include "support/test_program.h"

namespace pelm {
namespace {

using Ms = std::chrono::milliseconds;

Ms frame_in(int n) { return std::chrono::ceil<Ms>(n * line::kReplyTime); }

// Every element read 20 counts at 10 kPa and 40 at 20 kPa.
Calibration two_levels() {
  Calibration c;
  c.pad_name = "bench";
  c.date = "2026-12-22T14:03:07.123+01:00";
  c.levels = {{10, 5}, {20, 5}};
  for (ElementCounts& element : c.elements) element.counts = {20, 40};
  return c;
}

struct CalibratedLive : ::testing::Test {
  CalibratedLive() { t.port.byte_time = line::kByteTime; }

  std::string row(int r, int from = kPanelColumn) const {
    std::string text = t.screen.text.row_bytes(r).substr(static_cast<std::size_t>(from - 1));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::string strip(int r) const {
    std::string text = t.screen.text.row_bytes(r).substr(kStripColumn - 1, kStripWidth);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  void at(Ms when, std::function<void()> what) { timeline.at(when, std::move(what)); }
  int run() { return run_live(options, t.program, timeline, timeline); }

  TestProgram t;
  FakeTimeline timeline{&t.port};
  LiveOptions options;
};

TEST_F(CalibratedLive, ThePanelShowsForceCentreAndAreaAndVShowsKpa) {
  write_calibration(t.files, "c.json", two_levels());
  options.calibration = "c.json";
  // Rows 1 to 8 at 20 counts (10 kPa), the rest at 40 (20 kPa).
  t.sensor_replies([](int r, int) -> std::uint8_t { return r <= 8 ? 20 : 40; });
  t.sensor_replies([](int r, int) -> std::uint8_t { return r <= 8 ? 20 : 40; });
  std::vector<std::string> seen;
  at(frame_in(1) + Ms(10), [&] {
    for (const int r : {4, 9, 12, 15}) seen.push_back(row(r));
    for (int r = kStripTop; r < kStripTop + kStripRows; ++r) seen.push_back(strip(r));
    t.keys.press('v');
  });
  at(frame_in(2) + Ms(10), [&] {
    seen.push_back(t.text_at(2, 2, 2) + t.text_at(17, 20, 2));
    t.keys.press('q');
  });
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(seen.size(), 12U);
  EXPECT_EQ(seen[0], "Calibration bench " + calibration_id(two_levels()).substr(0, 8));
  // 80 elements at 10 kPa and 80 at 20, on 3.2523 mm² each.
  EXPECT_EQ(seen[1], "Force 7.81 N, peak 20 kPa r9c1");
  // The centre of force lies where the rows weigh in: (10 x 4.5 + 20 x 12.5) / 30 = 9.833.
  EXPECT_EQ(seen[2], "Centre 0.627, 0.319 in (15.9, 8.1 mm)");
  EXPECT_EQ(seen[3], "Pressed 520.4 mm2, 0.8066 sq in");
  EXPECT_EQ(seen[4], "Force, last minute: up to 7.81 N");
  // One frame so far: the last column of the strip, a full bar.
  for (int r = 5; r <= 7; ++r) EXPECT_EQ(seen[static_cast<std::size_t>(r)], std::string(29, ' ') + "\xDB") << r;
  EXPECT_EQ(seen[8], "Centre of force, last minute:");
  EXPECT_EQ(seen[9], std::string(29, ' ') + "\xB2 down");     // 8.833 of 15 rows down
  EXPECT_EQ(seen[10], std::string(29, ' ') + "\xB2 across");  // 4.5 of 9 columns across
  EXPECT_EQ(seen[11], "1020");  // kPa in the values view: r1c1 and r16c10
}

TEST_F(CalibratedLive, ARecordingStartedUnderItNamesItAndWithoutOneNothingChanges) {
  write_calibration(t.files, "c.json", two_levels());
  options.calibration = "c.json";
  for (int n = 0; n < 3; ++n) t.sensor_replies([](int, int) -> std::uint8_t { return 30; });
  at(frame_in(1) + Ms(10), [&] { t.keys.press('r'); });
  at(frame_in(3) + Ms(10), [&] { t.keys.press('q'); });
  EXPECT_EQ(run(), 0);
  std::string name;
  for (const auto& [file, text] : t.files.files) {
    if (file.ends_with(".csv")) name = file;
  }
  ASSERT_FALSE(name.empty());
  const std::vector<RecordedFrame> frames = parse_recording(t.files.files[name]);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].calibration, calibration_id(two_levels()));

  // The same view without a calibration leaves those rows as they were.
  TestProgram plain;
  plain.port.byte_time = line::kByteTime;
  FakeTimeline plain_time{&plain.port};
  plain.sensor_replies([](int, int) -> std::uint8_t { return 30; });
  plain_time.at(frame_in(1) + Ms(10), [&] { plain.keys.press('q'); });
  EXPECT_EQ(run_live(LiveOptions{}, plain.program, plain_time, plain_time), 0);
  for (const int r : {4, 9, 12, 15}) EXPECT_LT(plain.row_text(r).size(), std::size_t{kPanelColumn}) << r;
  for (const int r : {19, 20, 23, 25}) EXPECT_EQ(plain.row_text(r), "") << r;
}

TEST_F(CalibratedLive, ACalibrationThatCannotBeReadEndsTheViewBeforeItStarts) {
  t.files.files["c.json"] = "{}";
  options.calibration = "c.json";
  EXPECT_THROW(run(), Error);
  options.calibration = "none.json";
  EXPECT_THROW(run(), Error);
}

}  // namespace
}  // namespace pelm
