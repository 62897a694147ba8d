#pragma once

#include <random>

#include "common/frame.h"

namespace pelm {

// A frame of raw values 0..255, the same one on every run for a seed.
inline Frame random_frame(unsigned seed = 1234) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> raw(0, 255);
  Frame frame;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) frame.set(row, col, static_cast<float>(raw(generator)));
  }
  return frame;
}

}  // namespace pelm
