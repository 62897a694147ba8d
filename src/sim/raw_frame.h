#pragma once

#include <array>
#include <cstdint>

#include "common/frame.h"
#include "common/sensor_line.h"

namespace pelm::sim {

// One reply of the sensor: a raw value per element, rows 1..16, columns
// 1..10 within, in the order the line carries them.
inline constexpr int kPadRows = Frame::kDataRows;
inline constexpr int kPadCols = Frame::kDataCols;
using RawFrame = std::array<std::uint8_t, line::kReplyBytes>;

inline std::uint8_t& cell(RawFrame& frame, int row, int col) { return frame[(row - 1) * kPadCols + (col - 1)]; }
inline std::uint8_t cell(const RawFrame& frame, int row, int col) { return frame[(row - 1) * kPadCols + (col - 1)]; }

// Where each reply comes from.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual RawFrame next() = 0;
};

}  // namespace pelm::sim
