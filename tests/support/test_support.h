#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "common/error.h"
#include "common/frame.h"
#include "storage/frame_file.h"

namespace pelm {

// Far above the size of any picture the program makes, for reading one back.
inline constexpr std::size_t kAnyPicture = std::size_t{64} << 20;

// The code of the pelm::Error the operation raises; 0 when it raises none.
inline int error_code(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Error& error) {
    return error.code();
  }
  return 0;
}

// The frame file for a frame whose data cell (row, col) holds value(row, col),
// written as the program writes it.
inline std::string frame_file_for(const std::function<float(int row, int col)>& value) {
  Frame frame;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) frame.set(row, col, value(row, col));
  }
  return frame_file_text(frame);
}

// `count` lines ended by CR LF, line n (from 0) being line(n): for files
// that break the frame file's rules.
inline std::string crlf_lines(int count, const std::function<std::string(int n)>& line) {
  std::string text;
  for (int n = 0; n < count; ++n) text += line(n) + std::string(kFrameLineEnd);
  return text;
}

}  // namespace pelm
