#include "arrays.h"

#include <cmath>
#include <string>

namespace pelm::python {

py::array raw_frame_array(const RawFrame& raw) {
  std::vector<std::uint8_t> values(raw.begin(), raw.end());
  return owning_array(std::move(values), {Frame::kDataRows, Frame::kDataCols}, py::dtype::of<std::uint8_t>());
}

py::array frame_array(const Frame& frame) {
  std::vector<float> values;
  values.reserve(Frame::kDataCells);
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) values.push_back(frame.at(row, col));
  }
  return owning_array(std::move(values), {Frame::kDataRows, Frame::kDataCols}, py::dtype::of<float>());
}

Frame frame_of_array(const py::array& values) {
  const auto cells = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(values);
  if (!cells || cells.ndim() != 2 || cells.shape(0) != Frame::kDataRows || cells.shape(1) != Frame::kDataCols) {
    throw py::value_error("a frame is an array of 16 rows by 10 columns");
  }
  Frame frame;
  const auto view = cells.unchecked<2>();
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      const float value = view(row - 1, col - 1);
      if (!std::isfinite(value)) {
        throw py::value_error("the value at row " + std::to_string(row) + ", column " + std::to_string(col) +
                              " is not a finite number");
      }
      frame.set(row, col, value);
    }
  }
  return frame;
}

}  // namespace pelm::python
