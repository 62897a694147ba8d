// pelm live --mqtt and pelm record --mqtt against build/pelm-sensor's fast
// simulated line and a real mosquitto: the pad's frames go out as they
// come, no faster than the rate asked for by their own time stamps, each
// the frame the sensor sent; the pad and the station are named by pelm.conf.

#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files/posix_file_system.h"
#include "sim/line_frames.h"
#include "sparkplug/inspection_metrics.h"
#include "storage/recording.h"
#include "support/broker_watcher.h"
#include "support/mosquitto_broker.h"
#include "support/program_run.h"
#include "support/sensor_program.h"
#include "support/server_process.h"
#include "support/temp_folder.h"
#include "support/tmux_session.h"

namespace pelm::testing {
namespace {

using sparkplug::MessageType;

constexpr auto kGenerous = std::chrono::seconds(30);
constexpr std::uint32_t kSeed = 7;

struct SentFrame {
  RawFrame raw{};
  std::uint64_t taken_ms = 0;
};

// The frames the watcher got, in order: DDATA with Frame/Raw and no inspection.
std::vector<SentFrame> frames_sent(const BrokerWatcher& watcher) {
  std::vector<SentFrame> out;
  for (const auto& m : watcher.of_type(MessageType::kDData)) {
    if (sparkplug::carries_inspection(m.payload.metrics)) continue;
    for (const sparkplug::Metric& metric : m.payload.metrics) {
      if (metric.name != sparkplug::metric::kRawFrame) continue;
      const auto& bytes = std::get<sparkplug::Bytes>(metric.value);
      SentFrame frame;
      EXPECT_EQ(bytes.size(), frame.raw.size());
      std::copy_n(bytes.begin(), std::min(bytes.size(), frame.raw.size()), frame.raw.begin());
      frame.taken_ms = metric.timestamp.value_or(0);
      out.push_back(frame);
    }
  }
  return out;
}

// No faster than `per_second` by the frames' own stamps: each at least a
// period after the one before (less a millisecond, for the stamps' rounding
// to whole ones), so the frames between the first and the last stamp are at
// most as many as that span holds periods, and one.
void expect_at_most(const std::vector<SentFrame>& frames, double per_second) {
  ASSERT_FALSE(frames.empty());
  const auto period_ms = static_cast<std::uint64_t>(1000.0 / per_second) - 1;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].taken_ms - frames[i - 1].taken_ms, period_ms) << "frames " << i - 1 << " and " << i;
  }
  const std::uint64_t span = frames.back().taken_ms - frames.front().taken_ms;
  EXPECT_LE(frames.size(), span / period_ms + 1) << "over " << span << " ms";
}

// Each frame sent is one the simulated line made, in the order it made them.
void expect_frames_of_the_line(const std::vector<SentFrame>& frames) {
  constexpr long kMostFrames = 2'000'000;  // far beyond what a run of seconds takes
  sim::LineFrames line(kSeed, {});
  long made = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    while (made < kMostFrames && line.next() != frames[i].raw) ++made;
    ASSERT_LT(made, kMostFrames) << "frame " << i << " is none the line made after the one before";
    ++made;
  }
}

class PlantFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.start()) << broker_.log();
    ASSERT_TRUE(watcher_.start());
    std::filesystem::create_directories(folder_.path() / "config" / "pelm");
    std::ofstream(folder_.path() / "config" / "pelm" / "pelm.conf") << "station = line-7\npad = bench-2\n";
  }
  bool wait_for_frames(std::size_t count) {
    return watcher_.wait_until([&](const auto&) { return frames_sent(watcher_).size() >= count; });
  }
  void expect_named_by_the_configuration() const {
    for (const auto& m : watcher_.of_type(MessageType::kDData)) {
      EXPECT_EQ(m.topic.edge_node, "line-7");
      EXPECT_EQ(m.topic.device, "bench-2");
    }
    EXPECT_FALSE(watcher_.of_type(MessageType::kDBirth).empty());
  }

  TempFolder folder_{"pelm-plant-frames"};
  MosquittoBroker broker_;
  BrokerWatcher watcher_{broker_.url(), "pelm"};
  SensorProgram line_{{"--fast", "--line", "--seed", std::to_string(kSeed)}};
};

TEST_F(PlantFrames, TheLiveViewSendsTheFramesItShowsAtMostAtTheRateAskedFor) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const std::string device = line_.first_line();
  TmuxSession::Setup setup;
  setup.working_dir = folder_.path().string();
  setup.height = 26;
  setup.env = {{"XDG_CONFIG_HOME", folder_.file("config")}};
  TmuxSession screen({std::string(PELM_BINARY_DIR) + "/pelm", "live", "--port", device, "--mqtt", broker_.url(),
                      "--mqtt-rate", "5"},
                     setup);
  ASSERT_TRUE(wait_for_frames(10)) << screen.capture();
  screen.type("q");
  EXPECT_EQ(screen.wait_exit(kGenerous), 0);

  const std::vector<SentFrame> frames = frames_sent(watcher_);
  expect_at_most(frames, 5.0);
  expect_frames_of_the_line(frames);
  expect_named_by_the_configuration();
}

TEST_F(PlantFrames, ARecordingSendsItsFramesStampedAsItRecordsThem) {
  const std::string device = line_.first_line();
  const std::string recording = folder_.file("rec.csv");
  ServerProcess record({"env", "XDG_CONFIG_HOME=" + folder_.file("config"), std::string(PELM_BINARY_DIR) + "/pelm",
                        "record", "--port", device, "-o", recording, "--mqtt", broker_.url(), "--mqtt-rate", "2"});
  ASSERT_TRUE(wait_for_frames(4)) << record.log();
  EXPECT_EQ(record.stop(SIGINT), 0) << record.log();

  const std::vector<SentFrame> frames = frames_sent(watcher_);
  expect_at_most(frames, 2.0);
  expect_frames_of_the_line(frames);
  expect_named_by_the_configuration();
  // Each frame sent is a line of the recording, with its time stamp.
  PosixFileSystem files(folder_.path().string());
  RecordingReader reader(files, recording);
  std::size_t matched = 0;
  while (const std::optional<RecordedFrame> recorded = reader.next()) {
    if (matched < frames.size() && recorded->values == frames[matched].raw) {
      EXPECT_EQ(ms_since_1970(recorded->time), frames[matched].taken_ms) << "frame " << matched;
      ++matched;
    }
  }
  EXPECT_EQ(matched, frames.size());
}

TEST_F(PlantFrames, ARecordingWhoseBrokerCannotBeReachedIsWholeAndSaysSo) {
  const RefusingLoopbackPort nobody;
  const std::string device = line_.first_line();
  const ProgramRun run = run_program("pelm",
                                     {"record", "--port", device, "-n", "3", "-o", "rec.csv", "--mqtt",
                                      "mqtt://127.0.0.1:" + std::to_string(nobody.port())},
                                     folder_.path().string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("pelm record: offline: the frames are not sent ("), std::string::npos) << run.err;
  PosixFileSystem files(folder_.path().string());
  RecordingReader reader(files, "rec.csv");
  int frames = 0;
  while (reader.next()) ++frames;
  EXPECT_EQ(frames, 3);
}

}  // namespace
}  // namespace pelm::testing
