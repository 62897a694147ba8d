#include "live/live.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/number_format.h"
#include "common/sensor_line.h"
#include "fakes/fake_plant_feed.h"
#include "fakes/fake_timeline.h"
#include "inspect/compare.h"
#include "sensor/acquisition.h"
#include "sensor/level_colors.h"
#include "storage/frame_file.h"
#include "storage/recording.h"
#include "support/test_program.h"

namespace pelm {
namespace {

using Ms = std::chrono::milliseconds;
using CellValue = std::function<std::uint8_t(int row, int col)>;

// A part pressed on rows 3 to 9, hardest at row 5, column 4.
std::uint8_t part(int row, int col) {
  if (row == 5 && col == 4) return 30;
  return row >= 3 && row <= 9 ? 20 : 0;
}

CellValue all(std::uint8_t value) {
  return [value](int, int) { return value; };
}

// When frame n (from 1) is in: requests go out back to back, and a reply
// takes 160 byte times on the line.
Ms frame_in(int n) { return std::chrono::ceil<Ms>(n * line::kReplyTime); }

// The live view on the fakes: the sensor answers each request with the next
// scripted reply at the line's pace; keys and looks at the screen happen at
// chosen times.
struct LiveRig {
  LiveRig() {
    t.port.byte_time = line::kByteTime;
    t.keys.on_present = [this](const Screen& screen) {
      if (screen.messages != messages_seen_) messages.push_back(screen.message);
      messages_seen_ = screen.messages;
    };
  }

  void reply(const CellValue& value) { t.sensor_replies(value); }
  void press_at(Ms when, Key key) {
    timeline.at(when, [this, key] { t.keys.press(key); });
  }
  int run() { return run_live(options, t.program, timeline, timeline, {.replay = nullptr, .calibration = {}, .plant = plant}); }

  // The panel's text on a row, trailing blanks dropped.
  std::string panel(int row) const {
    std::string text = t.screen.text.row_bytes(row).substr(kPanelColumn - 1);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // The map cell's look on screen.
  const Cell& cell(int row, int col) const { return t.screen.text.at(row + 1, 2 * col); }
  std::string cell_text(int row, int col) const { return t.text_at(row + 1, 2 * col, 2); }

  TestProgram t;
  FakeTimeline timeline{&t.port};
  LiveOptions options;
  PlantFeed* plant = nullptr;
  std::vector<std::string> messages;  // each one shown, in turn
  unsigned long messages_seen_ = 0;
};

struct LiveTest : ::testing::Test, LiveRig {};

TEST_F(LiveTest, ShowsEachFrameAsTheAcquisitionScreenDoesWithTheFiguresBeside) {
  reply(all(3));
  reply(part);
  press_at(frame_in(2) + Ms(10), 'q');
  EXPECT_EQ(run(), 0);

  // Box, cells, colours and legend: the acquisition screen's, cell for cell.
  OpenedProgram acquisition;
  acquisition.sensor_replies(part);
  acquisition.state.menu_choice = 4;
  ASSERT_TRUE(acquire(acquisition.program));
  for (int row = 1; row <= 18; ++row) {
    for (int col = 1; col < kPanelColumn; ++col) {
      ASSERT_EQ(t.screen.text.at(row, col), acquisition.screen.text.at(row, col)) << row << ", " << col;
    }
  }

  Frame frame;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) frame.set(row, col, part(row, col));
  }
  const std::array<std::string, 2> edge = edge_lines(edge_rows(frame));
  const std::string trimmed_edge[] = {edge[0].substr(0, edge[0].find_last_not_of(' ') + 1),
                                      edge[1].substr(0, edge[1].find_last_not_of(' ') + 1)};
  const std::vector<std::pair<int, std::string>> expected = {
      {2, "PELM LIVE VIEW"},
      {3, "Sensor COM1"},
      {5, "Frames per second 5.5"},  // one period of 183.3 ms
      {7, "Contact area" + format_number(contact_area(frame)) + "sq in"},
      {8, "Peak 30 at row 5 col 4"},
      {10, trimmed_edge[0]},
      {11, trimmed_edge[1]},
      {13, "Not recording"},
      {14, ""},
      {16, "Scale fixed"},
      {17, "Tare none"},
      {19, ""},
      {21, "SPACE pause   S save   R record"},
      {22, "V values      Q quit"},
  };
  for (const auto& [row, text] : expected) EXPECT_EQ(panel(row), text) << "row " << row;
  // The next request went out as soon as the second reply was in.
  EXPECT_EQ(t.port.writes, 3);
}

TEST_F(LiveTest, PaintsOnlyTheCellsThatChange) {
  reply(part);
  reply([](int row, int col) -> std::uint8_t {
    if (row == 5 && col == 4) return 0;
    if (row == 12 && col == 1) return 30;
    return part(row, col);
  });
  // A mark in a cell that stays the same: painting it again would wipe it.
  timeline.at(frame_in(1) + Ms(10), [this] { t.screen.text.at(2, 2).ch = 'X'; });
  press_at(frame_in(2) + Ms(10), 'q');
  int presents_after_first = 0;
  timeline.at(frame_in(1) + Ms(10), [&] { presents_after_first = t.keys.presents(); });
  EXPECT_EQ(run(), 0);

  EXPECT_EQ(t.screen.text.at(2, 2).ch, 'X');
  EXPECT_EQ(cell(5, 4).fg, 0);
  EXPECT_EQ(cell(12, 1).fg, 15);
  EXPECT_EQ(t.keys.presents() - presents_after_first, 1);  // one present a frame
}

TEST_F(LiveTest, PauseSaveRecordValuesAndQuit) {
  for (int n = 1; n <= 8; ++n) reply(all(static_cast<std::uint8_t>(2 * n)));
  // Frames 1 and 2 show; the pause comes while frame 3 is on the line.
  press_at(frame_in(2) + Ms(30), ' ');
  int writes_at_pause = 0;
  timeline.at(frame_in(2) + Ms(31), [&] { writes_at_pause = t.port.writes; });
  timeline.at(Ms(1000), [&] {
    EXPECT_EQ(t.port.writes, writes_at_pause);  // paused: no request
    EXPECT_EQ(panel(19), "PAUSED");
    EXPECT_EQ(cell(1, 1).fg, level_color(4.0F));  // frame 2 stays
  });
  press_at(Ms(1010), 's');
  press_at(Ms(1020), ' ');  // frame 4 is in at 1020 + 183
  press_at(Ms(1100), 'r');  // records frames 4 to 6
  press_at(Ms(1020) + frame_in(3) + Ms(10), 'r');
  press_at(Ms(1800), 'v');
  timeline.at(Ms(1810), [&] {
    EXPECT_EQ(cell_text(1, 1), "14");  // the 4th frame after the pause, 2 * 7
    EXPECT_EQ(panel(22), "V colours     Q quit");
  });
  press_at(Ms(1900), 27);  // Esc ends it too
  EXPECT_EQ(run(), 0);

  EXPECT_EQ(t.files.files[kFrameFileName], frame_file_text(frame_of(RawFrame{} = [] {
              RawFrame raw;
              raw.fill(4);
              return raw;
            }())));
  const std::string name = "pelm-20261222-140308.csv";  // started 1.1 s after 14:03:07
  ASSERT_TRUE(t.files.files.contains(name));
  const std::vector<RecordedFrame> recorded = parse_recording(t.files.files[name]);
  ASSERT_EQ(recorded.size(), 3U);
  for (std::size_t k = 0; k < recorded.size(); ++k) {
    EXPECT_EQ(recorded[k].values[0], 2 * (4 + k));
    EXPECT_EQ(recorded[k].time.offset, std::chrono::hours(1));
  }
  EXPECT_EQ(timestamp_text(recorded[0].time), "2026-12-22T14:03:08.203+01:00");  // frame 4 in at 1203 ms
  EXPECT_EQ(messages, (std::vector<std::string>{"the frame shown is saved to PELM.DAT",
                                                "recording to " + name + "; r stops",
                                                "recording stopped: 3 frames in " + name}));
}

TEST_F(LiveTest, APanelLineShowsTheRecordingWhileItRuns) {
  for (int n = 1; n <= 4; ++n) reply(all(1));
  press_at(Ms(10), 'r');
  timeline.at(frame_in(2) + Ms(10), [&] {
    EXPECT_EQ(panel(13), "Recording pelm-20261222-140307.csv");
    EXPECT_EQ(panel(14), "Frames recorded 2");
  });
  press_at(frame_in(2) + Ms(20), 'r');
  press_at(frame_in(2) + Ms(30), 'r');  // within the same second: a name of its own
  press_at(frame_in(3) + Ms(10), 'q');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(parse_recording(t.files.files["pelm-20261222-140307.csv"]).size(), 2U);
  EXPECT_EQ(parse_recording(t.files.files["pelm-20261222-140307-2.csv"]).size(), 1U);
}

TEST_F(LiveTest, SaveAndRecordFailuresAreToldAndTheViewGoesOn) {
  reply(all(5));
  reply(all(6));
  t.files.files[kFrameFileName] = "old";
  press_at(Ms(10), 's');  // nothing shown yet
  timeline.at(Ms(100), [&] {
    t.files.fail_commit = kDiskFull;
    t.files.fail_create = kPermissionDenied;
  });
  press_at(frame_in(1) + Ms(10), 's');
  press_at(frame_in(1) + Ms(20), 'r');
  press_at(frame_in(2) + Ms(10), 'q');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(t.files.files[kFrameFileName], "old");
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "no frame shown yet: nothing saved",
                          "PELM.DAT not saved, the stored frame is as it was: Permission denied (error 70)",
                          "cannot record to pelm-20261222-140307.csv: Permission denied (error 70)",
                      }));
  EXPECT_EQ(cell(1, 1).fg, level_color(6.0F));
}

// Failures show on the message line; the port is closed and opened again a
// second later, without spinning (the timeline fails a loop that spins),
// until the sensor answers.
TEST(LiveFailures, TheViewGoesOnWhenTheSensorAnswersAgain) {
  const struct {
    const char* what;
    std::function<void(LiveRig&)> fail;
    Ms heal_at;
    std::function<void(LiveRig&)> heal;
    std::string message;
    std::size_t times_told;
    int opens;
  } cases[] = {
      {"a read fails",
       [](LiveRig& l) { l.timeline.at(Ms(250), [&l] { l.t.port.fail_every_read = kDeviceIoError; }); }, Ms(900),
       [](LiveRig& l) { l.t.port.fail_every_read = 0; }, "Device I/O error (error 57); trying again every second", 1, 2},
      {"the port cannot be opened", [](LiveRig& l) { l.t.port.fail_every_open = kDeviceUnavailable; }, Ms(2500),
       [](LiveRig& l) { l.t.port.fail_every_open = 0; }, "Device unavailable (error 68); trying again every second", 3, 4},
      {"the reply stops", [](LiveRig& l) { l.t.port.replies.front().resize(100); }, Ms(0), [](LiveRig&) {},
       "no answer from COM1: nothing came for 5 s. Check that the sensor is on, its cable and --port; "
       "--timeout sets the wait (error 24); trying again every second", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LiveRig l;
    for (int n = 0; n < 50; ++n) l.reply(all(9));  // more than 8 s of frames
    c.fail(l);
    l.timeline.at(c.heal_at, [&] { c.heal(l); });
    l.press_at(Ms(8000), 'q');
    EXPECT_EQ(l.run(), 0);
    ASSERT_EQ(l.messages.size(), c.times_told + 1) << testing::PrintToString(l.messages);
    for (std::size_t k = 0; k < c.times_told; ++k) EXPECT_EQ(l.messages[k], c.message);
    EXPECT_EQ(l.messages.back(), "the sensor answers again");
    EXPECT_EQ(l.t.port.opens, c.opens);
    EXPECT_EQ(l.cell(1, 1).fg, level_color(9.0F));
  }
}

// At the line's pace (a frame each 183 ms) under 2 a second: a frame goes
// once 500 ms have passed since the last that went, raw as the sensor sent
// it (the tare is the screen's), stamped when it came.
TEST_F(LiveTest, FramesGoToThePlantAtMostItsRateRawAndStampedWhenThePadWasRead) {
  FakePlantFeed feed;
  plant = &feed;
  options.plant_rate = 2;
  options.tare_frames = 1;
  for (int n = 1; n <= 12; ++n) reply(all(static_cast<std::uint8_t>(n)));
  press_at(frame_in(12) + Ms(10), 'q');
  EXPECT_EQ(run(), 0);
  std::vector<int> sent;
  for (const FakePlantFeed::SentFrame& frame : feed.frames) sent.push_back(frame.raw[0]);
  EXPECT_EQ(sent, (std::vector<int>{1, 4, 7, 10}));
  const std::uint64_t start_ms = ms_since_1970(timeline.wall_start_);
  for (const FakePlantFeed::SentFrame& frame : feed.frames) {
    EXPECT_NEAR(static_cast<double>(frame.taken_ms - start_ms), static_cast<double>(frame_in(frame.raw[0]).count()), 1.0);
  }
  EXPECT_TRUE(feed.events.empty());
}

TEST_F(LiveTest, ALostSensorIsALostPadAndTheMessageLineSaysWhenThePlantIsAway) {
  FakePlantFeed feed;
  plant = &feed;
  for (int n = 0; n < 40; ++n) reply(all(9));
  timeline.at(Ms(250), [&] { t.port.fail_every_read = kDeviceIoError; });
  timeline.at(Ms(900), [&] { t.port.fail_every_read = 0; });
  timeline.at(Ms(2500), [&] { feed.message = "offline: the frames are not sent (gone)"; });
  timeline.at(Ms(3500), [&] { feed.message = ""; });
  press_at(Ms(4000), 'q');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(feed.events, (std::vector<std::string>{"pad lost", "pad found"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"Device I/O error (error 57); trying again every second",
                                                "the sensor answers again", "offline: the frames are not sent (gone)",
                                                ""}));
  EXPECT_FALSE(feed.frames.empty());
}

TEST_F(LiveTest, TareAndAutoScaleShowWhatLiesAboveTheBaseline) {
  options.tare_frames = 2;
  options.scale = *parse_color_scale("auto");
  reply(all(3));
  reply(all(3));
  reply([](int row, int col) { return static_cast<std::uint8_t>(part(row, col) + 3); });
  reply([](int row, int col) { return static_cast<std::uint8_t>(row == 16 && col == 10 ? 63 : part(row, col) + 3); });
  timeline.at(frame_in(1) + Ms(10), [&] { EXPECT_EQ(panel(17), "Tare taking 1 of 2"); });
  timeline.at(frame_in(3) + Ms(10), [&] {
    EXPECT_EQ(panel(17), "Tare mean of the first 2 frames");
    EXPECT_EQ(panel(16), "Scale auto, 0 to 30");
    EXPECT_EQ(panel(8), "Peak 30 at row 5 col 4");
    EXPECT_EQ(cell(1, 1).fg, 0);                      // 3 - 3
    EXPECT_EQ(cell(3, 1).fg, kLevelColors[10]);       // 20 of 30
    EXPECT_EQ(t.text_at(17, 27, 4), " 30 ");          // the top level's label
  });
  press_at(frame_in(4) + Ms(10), 'q');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(panel(16), "Scale auto, 0 to 60");
  EXPECT_EQ(cell(3, 1).fg, kLevelColors[5]);  // 20 of 60
  EXPECT_EQ(t.text_at(17, 27, 4), " 60 ");
  EXPECT_EQ(t.text_at(3, 27, 4), " 4  ");  // level 1: 60 / 15
}

TEST_F(LiveTest, ValuesShowTwoCharactersACell) {
  reply([](int row, int col) -> std::uint8_t {
    const std::uint8_t values[] = {0, 1, 7, 42, 99, 100, 255, 0, 0, 0};
    return row == 1 ? values[col - 1] : 0;
  });
  press_at(Ms(5), 'v');
  press_at(frame_in(1) + Ms(10), 'q');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(t.screen.text.row_bytes(2).substr(1, 14), "   1 74299++++");
  EXPECT_EQ(cell(1, 2).fg, 8);  // level 0 would be black: dark grey instead
  EXPECT_EQ(cell(1, 4).fg, 15);
  for (float v : {0.4F, 0.6F, 9.5F, 99.4F, 99.5F}) EXPECT_EQ(value_text(v).size(), 2U);
  EXPECT_EQ(value_text(0.4F), "  ");
  EXPECT_EQ(value_text(0.6F), " 1");
  EXPECT_EQ(value_text(99.5F), "++");
}

// Frames of value 2, 10 and 30 recorded at 0, 500 and 1500 ms, then `tail`.
std::string recording_of_three(const std::string& tail = "") {
  std::string text = recording_header() + "\n";
  const int at_ms[] = {0, 500, 1500};
  const std::uint8_t values[] = {2, 10, 30};
  for (int k = 0; k < 3; ++k) {
    RecordedFrame frame{{std::chrono::sys_days(std::chrono::June / 1 / 2026) + Ms(at_ms[k]), std::chrono::hours(2)}, {}};
    frame.values.fill(values[k]);
    text += recording_line(frame) + "\n";
  }
  return text + tail;
}

TEST_F(LiveTest, ReplaysARecordingAtItsPaceTimesTheSpeed) {
  t.files.files["rec.csv"] = recording_of_three();
  options.replay = "rec.csv";
  options.speed = 2.0;
  const struct {
    int at_ms;
    float value;
  } looks[] = {{100, 2.0F}, {249, 2.0F}, {251, 10.0F}, {749, 10.0F}, {751, 30.0F}};
  for (const auto& look : looks) {
    timeline.at(Ms(look.at_ms), [&] { EXPECT_EQ(cell(1, 1).fg, level_color(look.value)) << look.at_ms; });
  }
  press_at(Ms(1000), 'q');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(panel(3), "Replay of rec.csv, 2 x");
  EXPECT_EQ(messages, std::vector<std::string>{"the recording ends here: 3 frames shown; q ends"});
  EXPECT_EQ(t.port.opens, 0);
}

// Stamps centuries apart play as a pause of 10 s, said on the message line.
TEST_F(LiveTest, AGapBeyondTenSecondsPlaysAsTenAndIsTold) {
  using namespace std::chrono;
  const sys_time<milliseconds> stamps[] = {sys_days(January / 1 / 1), sys_days(December / 31 / 9999),
                                           sys_days(December / 31 / 9999) + Ms(500)};
  std::string text = recording_header() + "\n";
  for (int k = 0; k < 3; ++k) {
    RecordedFrame frame{{stamps[k], minutes(0)}, {}};
    frame.values.fill(static_cast<std::uint8_t>(10 * (k + 1)));
    text += recording_line(frame) + "\n";
  }
  t.files.files["rec.csv"] = text;
  options.replay = "rec.csv";
  const struct {
    int at_ms;
    float value;
  } looks[] = {{9990, 10.0F}, {10010, 20.0F}, {10490, 20.0F}, {10510, 30.0F}};
  for (const auto& look : looks) {
    timeline.at(Ms(look.at_ms), [&] { EXPECT_EQ(cell(1, 1).fg, level_color(look.value)) << look.at_ms; });
  }
  press_at(Ms(11000), 'q');
  EXPECT_EQ(run(), 0);
  const auto gap = duration_cast<seconds>(stamps[1] - stamps[0]).count();
  EXPECT_EQ(messages, (std::vector<std::string>{"a gap of " + std::to_string(gap) + " s between frames plays as 10 s",
                                                "the recording ends here: 3 frames shown; q ends"}));
}

TEST_F(LiveTest, AReplayStopsAtALineThatIsNoFrame) {
  t.files.files["rec.csv"] = recording_of_three("2026-06-01T00:00:02.000+02:00,1,2\n");
  options.replay = "rec.csv";
  press_at(Ms(3000), 'q');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"line 5: a frame has a time and 160 values, this line has 3 fields; "
                                               "the replay stops here"});
  EXPECT_EQ(cell(1, 1).fg, level_color(30.0F));

  t.files.files["bad.csv"] = "time,x\n";
  options.replay = "bad.csv";
  EXPECT_THROW(run(), RecordingError);
  // A first line that is no frame fails as the header does, before a view.
  t.files.files["first.csv"] = recording_header() + "\n2026-06-01T00:00:02.000+02:00,1,2\n";
  options.replay = "first.csv";
  EXPECT_THROW(open_replay(options, t.files), RecordingError);
  options.replay = "missing.csv";
  EXPECT_THROW(run(), Error);
}

}  // namespace
}  // namespace pelm
