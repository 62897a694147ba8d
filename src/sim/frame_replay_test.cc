#include "sim/frame_replay.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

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

TEST(FrameReplay, RecordingsReplayEveryFrameAndFrameFilesTheirOne) {
  std::string recording = recording_header() + "\n";
  for (int k = 1; k <= 3; ++k) {
    RecordedFrame frame{{std::chrono::sys_days(std::chrono::January / 2 / 2026), std::chrono::minutes(0)}, {}};
    frame.values.fill(static_cast<std::uint8_t>(10 * k));
    recording += recording_line(frame) + "\n";
  }
  const std::vector<RawFrame> frames = frames_of_text(recording);
  ASSERT_EQ(frames.size(), 3U);
  EXPECT_EQ(frames[2][159], 30);
  EXPECT_EQ(frames_of_text(lines(160)), std::vector<RawFrame>{parse_frame_text(lines(160))});
  EXPECT_THROW(frames_of_text(recording_header() + "\n"), std::runtime_error);  // no frame to send
  EXPECT_THROW(frames_of_text(recording + "2026-01-02T00:00:00.000+00:00,1\n"), std::runtime_error);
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
