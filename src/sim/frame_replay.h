#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/file_system.h"
#include "sim/frame_source.h"
#include "storage/recording.h"

namespace pelm::sim {

// Reads a frame in the frame file format: one number per line, the first
// 160 lines in reply order. Values are rounded and held to a byte (0..255);
// a line that holds no number gives 0. Throws std::runtime_error when lines
// are missing or the file cannot be read.
RawFrame parse_frame_text(std::string_view text);
RawFrame read_frame(InputFile& file);
RawFrame load_frame_file(const std::string& path);

// The frames of files to replay, in turn, again from the first after the
// last: the one frame of a frame file, or every frame of a recording
// (storage/recording.h), told apart by the recording's header. A recording
// is read a frame at a time as the frames are sent, so a file of any size
// is replayed in the same small memory. Throws std::runtime_error naming
// the file; check_replay_files() finds what is wrong before the first
// frame goes out.
class FileReplay : public FrameSource {
 public:
  FileReplay(std::unique_ptr<FileSystem> files, std::vector<std::string> paths);
  RawFrame next() override;

 private:
  std::optional<RawFrame> next_of_current();

  std::unique_ptr<FileSystem> files_;
  std::vector<std::string> paths_;
  std::size_t current_ = 0;
  std::vector<std::optional<RawFrame>> frame_files_;  // the frame of each frame file, once read
  std::unique_ptr<RecordingReader> recording_;       // of the current file, while it is read
  bool frame_file_sent_ = false;
};

// Reads each file through once as FileReplay will: throws
// std::runtime_error naming the first file that holds no frame to send or
// a line that is no frame.
void check_replay_files(FileSystem& files, const std::vector<std::string>& paths);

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
