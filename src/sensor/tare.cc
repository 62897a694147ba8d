/*
 * Averages the first frames into a baseline per element and subtracts it from later ones. Once
 * ready() holds, take() ignores further frames; until then above() returns its frame unchanged.
 */
#include "sensor/tare.h"

#include <cstddef>

namespace pelm {
namespace {

std::size_t index(int row, int col) { return static_cast<std::size_t>((row - 1) * Frame::kDataCols + (col - 1)); }

}  // namespace

void Tare::take(const Frame& frame) {
  if (ready()) return;
  // Counted before the loop, so that the last frame needed also sets the baseline.
  ++taken_;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      double& sum = sums_[index(row, col)];
      sum += frame.at(row, col);
      // Summed in double, so that the mean of many frames keeps its digits.
      if (ready()) baseline_.set(row, col, static_cast<float>(sum / frames_));
    }
  }
}

Frame Tare::above(const Frame& frame) const {
  if (frames_ == 0 || !ready()) return frame;
  Frame shown;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      const float above = frame.at(row, col) - baseline_.at(row, col);
      // Values below the baseline show as 0.
      shown.set(row, col, above > 0.0F ? above : 0.0F);
    }
  }
  return shown;
}

}  // namespace pelm
