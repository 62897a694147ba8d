/*
 * Covers reading a frame from text, replaying files in turn and replaying frames held in memory.
 * The helpers fill each recorded frame with a single value, so one byte tells which frame came
 * out. Files live in a fake file system, apart from one missing file looked for on the real disk.
 */
#include "sim/frame_replay.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fakes/fake_file_system.h"
#include "storage/recording.h"
#include "support/test_support.h"

namespace pelm::sim {
namespace {

std::string lines(int count, const std::string& line = " 7 ") {
  return crlf_lines(count, [&](int) { return line; });
}

TEST(FrameReplay, ReadsOneValueAByteFromEachLine) {
  const std::string first = " 17 \r\n 0 \r\n300\r\n-5\r\n12.6\r\n\r\nabc\r\n   42\n 1E9 \r\n";
  const RawFrame frame = parse_frame_text(first + lines(151) + lines(3, " 99 "));
  const int expected[] = {17, 0, 255, 0, 13, 0, 0, 42, 255};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(frame[k], expected[k]) << "line " << k;
  EXPECT_EQ(frame[159], 7);  // lines after the 160th are not read
}

TEST(FrameReplay, TooFewLinesIsAnError) {
  EXPECT_THROW(parse_frame_text(lines(159)), std::runtime_error);
  EXPECT_THROW(load_frame_file("no-such-frame-file.dat"), std::runtime_error);
}

std::string recording_of(int count, int first_value = 10) {
  std::string recording = recording_header() + "\n";
  for (int k = 0; k < count; ++k) {
    RecordedFrame frame{{std::chrono::sys_days(std::chrono::January / 2 / 2026), std::chrono::minutes(0)}, {}};
    // Frame k holds first_value + 10 * k, so three frames from 10 read 10, 20 and 30.
    frame.values.fill(static_cast<std::uint8_t>(first_value + 10 * k));
    recording += recording_line(frame) + "\n";
  }
  return recording;
}

// The files' frames in turn: each frame of a recording, the one of a frame
// file, and again from the first.
TEST(FrameReplay, RecordingsReplayEveryFrameAndFrameFilesTheirOne) {
  auto files = std::make_unique<FakeFileSystem>();
  files->block_size = 7;
  files->files["a.csv"] = recording_of(3);
  files->files["b.dat"] = lines(160, " 5 ");
  // Without a newline the cut line ends the recording quietly; the same text with one is a bad
  // line in the next test.
  files->files["c.csv"] = recording_of(1, 99) + "2026-01-02T00:00:00.000+00:00,1";  // a last line cut short
  check_replay_files(*files, {"a.csv", "b.dat", "c.csv"});
  FileReplay replay(std::move(files), {"a.csv", "b.dat", "c.csv"});
  for (int round = 0; round < 2; ++round) {
    // The second round shows the recordings being opened again from their start, while the frame
    // file's frame comes from the copy kept in memory.
    for (const int value : {10, 20, 30, 5, 99}) EXPECT_EQ(replay.next()[159], value) << "round " << round;
  }
}

TEST(FrameReplay, AFileWithNoFrameToSendOrABadLineIsRefusedByName) {
  FakeFileSystem files;
  files.files["a.csv"] = recording_of(1);
  files.files["empty.csv"] = recording_header() + "\n";
  files.files["bad.csv"] = recording_of(2) + "2026-01-02T00:00:00.000+00:00,1\n";
  files.files["short.dat"] = lines(12);
  for (const char* name : {"empty.csv", "bad.csv", "short.dat", "missing.dat"}) {
    try {
      // The first file is good, so the error has to carry the name of the second.
      check_replay_files(files, {"a.csv", name});
      ADD_FAILURE() << name;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(name, 0), 0U) << e.what();
    }
  }
}

// A file changed under the replay to hold nothing says so rather than
// going round for ever.
TEST(FrameReplay, FilesThatNoLongerHoldAFrameEndTheReplay) {
  auto owned = std::make_unique<FakeFileSystem>();
  // Moving the pointer leaves the object where it is, so this reference still reaches the files
  // once the replay owns them.
  FakeFileSystem& files = *owned;
  files.files["a.csv"] = recording_of(1);
  FileReplay replay(std::move(owned), {"a.csv"});
  EXPECT_EQ(replay.next()[0], 10);
  files.files["a.csv"] = recording_header() + "\n";
  // With one path next() makes two tries: the first finishes the recording already open, the
  // second opens the changed file and finds only a header.
  EXPECT_THROW(replay.next(), std::runtime_error);
}

TEST(FrameReplay, FramesComeInTurnFromTheFirstAgain) {
  RawFrame a{}, b{};
  a.fill(1);
  b.fill(2);
  ReplayedFrames frames({a, b});
  EXPECT_EQ(frames.next(), a);
  EXPECT_EQ(frames.next(), b);
  EXPECT_EQ(frames.next(), a);
}

}  // namespace
}  // namespace pelm::sim
