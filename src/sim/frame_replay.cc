#include "sim/frame_replay.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "storage/frame_file.h"
#include "storage/recording.h"

namespace pelm::sim {
namespace {

std::uint8_t byte_of(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const float value = parse_frame_line(line).value;
  // Infinity from an overflow clamps like any other large value.
  return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0F, 255.0F));
}

}  // namespace

RawFrame parse_frame_text(std::string_view text) {
  RawFrame frame{};
  std::size_t pos = 0;
  for (std::size_t k = 0; k < frame.size(); ++k) {
    if (pos >= text.size()) {
      throw std::runtime_error("a frame needs 160 lines, found " + std::to_string(k));
    }
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    frame[k] = byte_of(text.substr(pos, end - pos));
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return frame;
}

namespace {

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return content.str();
}

}  // namespace

RawFrame load_frame_file(const std::string& path) {
  const std::string text = text_of(path);
  try {
    return parse_frame_text(text);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

std::vector<RawFrame> frames_of_text(std::string_view text) {
  if (!is_recording_header(text.substr(0, text.find('\n')))) return {parse_frame_text(text)};
  std::vector<RawFrame> frames;
  for (const RecordedFrame& frame : parse_recording(text)) frames.push_back(frame.values);
  if (frames.empty()) throw std::runtime_error("the recording holds no frame");
  return frames;
}

std::vector<RawFrame> load_replay_file(const std::string& path) {
  const std::string text = text_of(path);
  try {
    return frames_of_text(text);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

RawFrame ReplayedFrames::next() {
  if (frames_.empty()) return RawFrame{};
  const RawFrame& frame = frames_[next_];
  next_ = (next_ + 1) % frames_.size();
  return frame;
}

}  // namespace pelm::sim
