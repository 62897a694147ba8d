#pragma once

#include <array>
#include <cstdint>

namespace pelm::sim {

// One reply of the sensor: 160 raw values, rows 1..16, columns 1..10 within.
inline constexpr int kPadRows = 16;
inline constexpr int kPadCols = 10;
using RawFrame = std::array<std::uint8_t, kPadRows * kPadCols>;

inline std::uint8_t& cell(RawFrame& frame, int row, int col) { return frame[(row - 1) * kPadCols + (col - 1)]; }
inline std::uint8_t cell(const RawFrame& frame, int row, int col) { return frame[(row - 1) * kPadCols + (col - 1)]; }

// Where each reply comes from.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual RawFrame next() = 0;
};

}  // namespace pelm::sim
