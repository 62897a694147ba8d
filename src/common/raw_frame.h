#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/frame.h"

namespace pelm {

// One reply of the sensor as the line carries it: a raw value (0..255) per
// element, rows 1..16, columns 1..10 within a row.
using RawFrame = std::array<std::uint8_t, Frame::kDataCells>;

inline std::uint8_t raw_at(const RawFrame& raw, int row, int col) {
  return raw[static_cast<std::size_t>((row - 1) * Frame::kDataCols + (col - 1))];
}
inline std::uint8_t& raw_at(RawFrame& raw, int row, int col) {
  return raw[static_cast<std::size_t>((row - 1) * Frame::kDataCols + (col - 1))];
}

// The frame whose data cells hold the raw values.
inline Frame frame_of(const RawFrame& raw) {
  Frame frame;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) frame.set(row, col, static_cast<float>(raw_at(raw, row, col)));
  }
  return frame;
}

}  // namespace pelm
