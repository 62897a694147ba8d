#pragma once

#include <array>

namespace pelm {

// Centre-to-centre distance of two sensing elements of the pad, in inches.
inline constexpr float kElementPitch = 0.071F;

// One pad reading: 16 x 10 sensing elements inside a border of zeros, so the
// grid is 18 x 12. Row index first, column index second; row 1 is the first
// row the sensor sends and column 1 comes first within a row.
class Frame {
 public:
  static constexpr int kRows = 18;
  static constexpr int kCols = 12;
  static constexpr int kDataRows = 16;
  static constexpr int kDataCols = 10;
  static constexpr int kDataCells = kDataRows * kDataCols;

  float at(int row, int col) const { return cells_[index(row, col)]; }

  // Only data cells may be written: the border always stays 0.
  void set(int row, int col, float value) {
    if (is_data_cell(row, col)) cells_[index(row, col)] = value;
  }

  static constexpr bool is_data_cell(int row, int col) {
    return row >= 1 && row <= kDataRows && col >= 1 && col <= kDataCols;
  }

  bool operator==(const Frame&) const = default;

 private:
  static constexpr int index(int row, int col) { return row * kCols + col; }
  std::array<float, kRows * kCols> cells_{};
};

}  // namespace pelm
