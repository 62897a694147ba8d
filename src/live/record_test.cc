/*
 * Runs run_record on a fake port, file system, standard output and timeline, and checks the exit
 * status, the frames recorded and the line told. RecordRig joins the fakes. Each test sets the
 * options or makes a fake fail first, then calls run() and reads back what it left. Ends in the
 * middle of a run are scheduled on the timeline, whose callbacks throw a signal or break the port
 * at a given moment.
 */
#include "live/record.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "common/sensor_line.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_standard_output.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_timeline.h"
#include "system/signal_watch.h"
#include "sensor/sensor_link.h"
#include "storage/recording.h"

namespace pelm {
namespace {

using Ms = std::chrono::milliseconds;

// `pelm record` on the fakes, the sensor answering at the line's pace with
// frames whose values are their number: 1, 2, 3, ...
struct RecordRig {
  explicit RecordRig(int replies) {
    port.byte_time = line::kByteTime;
    // Every byte of reply n is n, so one value is enough to tell which frame was recorded. The
    // cast to a byte keeps the numbers distinct up to 255.
    for (int n = 1; n <= replies; ++n) port.replies.emplace_back(line::kReplyBytes, static_cast<std::uint8_t>(n));
    options.output = "out.csv";
  }
  int run() {
    // The timeline is passed twice, as the waits and as the wall clock, so the stamps and the
    // deadlines follow one time.
    return run_record(options, sensor, files, standard_output, timeline, timeline,
                      [this](const std::string& line) { said.push_back(line); });
  }
  // Reads back out.csv, and at() throws if no such file was made, so this suits just the runs that
  // record to that name.
  std::vector<RecordedFrame> recorded() const { return parse_recording(files.files.at("out.csv")); }

  // The port is declared before the sensor and the timeline because both are initialised with it.
  FakeSerialPort port;
  SensorLink sensor{port, "COM1"};
  FakeFileSystem files;
  FakeStandardOutput standard_output;
  FakeTimeline timeline{&port};
  RecordOptions options;
  std::vector<std::string> said;
};

TEST(Record, RecordsNFramesBackToBackAndStops) {
  RecordRig rig(5);
  // Three of the five replies, so the run ends by its count and not because the sensor fell
  // silent.
  rig.options.frames = 3;
  EXPECT_EQ(rig.run(), 0);
  const std::vector<RecordedFrame> frames = rig.recorded();
  ASSERT_EQ(frames.size(), 3U);
  for (std::size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(frames[k].values[159], k + 1);
  EXPECT_EQ(timestamp_text(frames[0].time), "2026-12-22T14:03:07.183+01:00");
  // The third frame comes at 3 x 183.33 ms, which agrees with .183 for the first.
  EXPECT_EQ(timestamp_text(frames[2].time), "2026-12-22T14:03:07.549+01:00");  // 549.99 ms, cut to the ms
  EXPECT_EQ(rig.port.writes, 3);  // no request for a frame not wanted
  EXPECT_EQ(rig.said, std::vector<std::string>{"3 frames recorded to out.csv"});
}

// Each case ends the run its way; the file always holds whole frames.
TEST(Record, EveryEndLeavesAFileOfWholeLinesAndSaysWhatHappened) {
  // By the stamps above, the second frame is in at about 367 ms and the third at 550 ms, so an end
  // at 400 or 500 ms finds two frames written.
  const struct {
    const char* what;
    std::function<void(RecordRig&)> setup;
    int status;
    std::size_t frames;
    std::string said;
  } cases[] = {
      {"Ctrl-C", [](RecordRig& r) { r.timeline.at(Ms(500), [] { throw Terminated(SIGINT); }); }, 0, 2,
       "2 frames recorded to out.csv (stopped by Ctrl-C)"},
      // Once frames came, what happened and what the file holds: the run
      // has ended, so no advice of a next scan.
      {"a line that goes dead",
       [](RecordRig& r) { r.timeline.at(Ms(400), [&r] { r.port.fail_every_read = kDeviceIoError; }); }, kRecordSensorLost,
       2, "the sensor was lost: Device I/O error (error 57); out.csv holds the 2 frames recorded"},
      {"a sensor that stops answering", [](RecordRig& r) { r.port.replies.resize(1); }, kRecordSensorLost, 1,
       "the sensor was lost: no answer from COM1: nothing came for 5 s (error 24); out.csv holds the 1 frame recorded"},
      // Before the first frame, what to do about it.
      {"a sensor that never answers", [](RecordRig& r) { r.port.replies.clear(); }, kRecordSensorLost, 0,
       "no frame came from the sensor: no answer from COM1: nothing came for 5 s. Check that the sensor is on, its "
       "cable and --port; --timeout sets the wait (error 24); out.csv holds no frames"},
      {"a port that cannot be opened", [](RecordRig& r) { r.port.fail_every_open = kDeviceUnavailable; },
       kRecordSensorLost, 0, "no frame came from the sensor: Device unavailable (error 68); out.csv holds no frames"},
      {"a full disk", [](RecordRig& r) { r.files.fail_write_at = 3; }, kRecordFileFailed, 1,
       "cannot write out.csv: Disk full (error 61); out.csv holds the 1 frame recorded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh rig for each case, as the setup changes its fakes. Scheduled callbacks may hold a
    // reference to the rig, so it has to live until run() returns.
    RecordRig rig(10);
    c.setup(rig);
    EXPECT_EQ(rig.run(), c.status);
    EXPECT_EQ(rig.recorded().size(), c.frames);
    // Holds for the cases without frames too, so the file has a whole line in it even before the
    // first frame.
    EXPECT_TRUE(rig.files.files["out.csv"].ends_with("\n"));
    EXPECT_EQ(rig.said, std::vector<std::string>{c.said});
  }
}

TEST(Record, DashAndDevStdoutRecordToStandardOutputAndDevNullNowhere) {
  for (const std::string output : {"-", "/dev/stdout", "/dev/null"}) {
    SCOPED_TRACE(output);
    RecordRig rig(5);
    rig.options.frames = 2;
    rig.options.output = output;
    EXPECT_EQ(rig.run(), 0);
    // No file is made under these names, not even one called "-".
    EXPECT_TRUE(rig.files.files.empty());
    if (output == "/dev/null") {
      EXPECT_EQ(rig.standard_output.text, "");
      // The count comes from the writer, so it is 2 although the output kept nothing.
      EXPECT_EQ(rig.said, std::vector<std::string>{"2 frames recorded to /dev/null"});
    } else {
      const std::vector<RecordedFrame> frames = parse_recording(rig.standard_output.text);
      ASSERT_EQ(frames.size(), 2U);
      EXPECT_EQ(frames[1].values[0], 2);
      EXPECT_EQ(rig.said, std::vector<std::string>{"2 frames recorded to standard output"});
    }
  }
}

TEST(Record, OtherEndSignalsLeaveAsTerminatedWithTheFileWhole) {
  RecordRig rig(10);
  rig.timeline.at(Ms(400), [] { throw Terminated(SIGTERM); });
  EXPECT_THROW(rig.run(), Terminated);
  EXPECT_EQ(rig.recorded().size(), 2U);
  // The signal is rethrown before any line is told.
  EXPECT_TRUE(rig.said.empty());
}

TEST(Record, AFileThatCannotBeCreatedEndsItBeforeTheSensorIsAsked) {
  RecordRig rig(10);
  rig.files.fail_create = kPermissionDenied;
  EXPECT_EQ(rig.run(), kRecordFileFailed);
  EXPECT_EQ(rig.said, std::vector<std::string>{"cannot create out.csv: Permission denied (error 70)"});
  // The port was never opened, which shows that the output is created before the sensor is
  // touched.
  EXPECT_EQ(rig.port.opens, 0);
}

TEST(Record, TheLineItSaysSpellsOutTheControlsOfTheNamesItWasGiven) {
  RecordRig rig(10);
  rig.files.fail_create = kPermissionDenied;
  rig.options.output = "\x1b]0;owned\x07\xc2\x9b" "2J.csv";
  EXPECT_EQ(rig.run(), kRecordFileFailed);
  EXPECT_EQ(rig.said, std::vector<std::string>{"cannot create \\x1b]0;owned\\x07\\u009b2J.csv: Permission denied (error 70)"});
}

}  // namespace
}  // namespace pelm
