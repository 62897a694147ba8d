#include "sim/frame_replay.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/error.h"
#include "files/posix_file_system.h"
#include "services/line_reader.h"
#include "storage/frame_file.h"

namespace pelm::sim {
namespace {

// A frame file's text in memory, read by the same line rules as a file.
class TextLines : public LineReader {
 public:
  explicit TextLines(std::string_view text) : LineReader(kBlock), text_(text) {}

 private:
  static constexpr std::size_t kBlock = 4096;
  std::size_t read_block(char* out, std::size_t size) override {
    const std::size_t n = text_.copy(out, size);
    text_.remove_prefix(n);
    return n;
  }
  std::string_view text_;
};

std::uint8_t byte_of(std::string_view line) {
  const float value = parse_frame_line(line).value;
  // Infinity from an overflow clamps like any other large value.
  return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0F, 255.0F));
}

bool is_recording(FileSystem& files, const std::string& path) {
  const std::unique_ptr<InputFile> file = files.open_for_reading(path);
  return !file->at_end() && is_recording_header(file->read_line(RecordingReader::kLongestLine));
}

// `what` again, with the file it is about in front.
template <class Operation>
auto naming_the_file(const std::string& path, Operation&& operation) {
  try {
    return operation();
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(naming(path, e.what()));
  }
}

}  // namespace

RawFrame read_frame(InputFile& file) {
  RawFrame frame{};
  for (std::size_t k = 0; k < frame.size(); ++k) {
    if (file.at_end()) throw std::runtime_error("a frame needs 160 lines, found " + std::to_string(k));
    frame[k] = byte_of(read_frame_line(file));
  }
  return frame;
}

RawFrame parse_frame_text(std::string_view text) {
  TextLines lines(text);
  return read_frame(lines);
}

RawFrame load_frame_file(const std::string& path) {
  PosixFileSystem files;
  return naming_the_file(path, [&] { return read_frame(*files.open_for_reading(path)); });
}

FileReplay::FileReplay(std::unique_ptr<FileSystem> files, std::vector<std::string> paths)
    : files_(std::move(files)), paths_(std::move(paths)), frame_files_(paths_.size()) {}

// The next frame of the file being read; nothing once it is through.
std::optional<RawFrame> FileReplay::next_of_current() {
  const std::string& path = paths_[current_];
  std::optional<RawFrame>& frame_file = frame_files_[current_];
  if (!recording_ && !frame_file_sent_) {
    if (!frame_file && !is_recording(*files_, path)) frame_file = read_frame(*files_->open_for_reading(path));
    if (frame_file) {
      frame_file_sent_ = true;
      return frame_file;
    }
    recording_ = std::make_unique<RecordingReader>(*files_, path);
  }
  if (recording_) {
    if (const std::optional<RecordedFrame> frame = recording_->next()) return frame->values;
    recording_.reset();
  }
  frame_file_sent_ = false;
  return std::nullopt;
}

RawFrame FileReplay::next() {
  if (paths_.empty()) return RawFrame{};
  // Each file once at most: files that hold nothing any more (they were
  // changed since they were checked) cannot keep this going round.
  for (std::size_t tried = 0; tried <= paths_.size(); ++tried) {
    const std::optional<RawFrame> frame = naming_the_file(paths_[current_], [this] { return next_of_current(); });
    if (frame) return *frame;
    current_ = (current_ + 1) % paths_.size();
  }
  throw std::runtime_error("the files to replay hold no frame any more");
}

void check_replay_files(FileSystem& files, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    naming_the_file(path, [&] {
      if (!is_recording(files, path)) {
        read_frame(*files.open_for_reading(path));
        return;
      }
      RecordingReader reader(files, path);
      if (!reader.next()) throw std::runtime_error("the recording holds no frame");
      while (reader.next()) {
      }
    });
  }
}

RawFrame ReplayedFrames::next() {
  if (frames_.empty()) return RawFrame{};
  const RawFrame& frame = frames_[next_];
  next_ = (next_ + 1) % frames_.size();
  return frame;
}

}  // namespace pelm::sim
