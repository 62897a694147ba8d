#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sim/frame_source.h"

namespace pelm::sim {

// Reads a frame in the frame file format: one number per line, the first
// 160 lines in reply order. Values are rounded and held to a byte (0..255);
// a line that holds no number gives 0. Throws std::runtime_error when lines
// are missing or the file cannot be read.
RawFrame parse_frame_text(std::string_view text);
RawFrame load_frame_file(const std::string& path);

// The frames of a file to replay: the one frame of a frame file, or every
// frame of a recording (storage/recording.h), told apart by the recording's
// header. Throws std::runtime_error naming the file.
std::vector<RawFrame> frames_of_text(std::string_view text);
std::vector<RawFrame> load_replay_file(const std::string& path);

// The given frames in turn, again from the first after the last.
class ReplayedFrames : public FrameSource {
 public:
  explicit ReplayedFrames(std::vector<RawFrame> frames) : frames_(std::move(frames)) {}
  RawFrame next() override;

 private:
  std::vector<RawFrame> frames_;
  std::size_t next_ = 0;
};

}  // namespace pelm::sim
