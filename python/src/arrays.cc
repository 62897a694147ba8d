/*
 * Converts between frames and numpy arrays in both directions. Outgoing frames are laid out row by
 * row in a vector whose ownership passes to the array. Incoming arrays have their shape checked
 * first and then their values, and a failed check raises ValueError. Both raw readers check the
 * shape themselves and then share raw_frames, which relies on it.
 */
#include "arrays.h"

#include <algorithm>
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
  // The cast narrows to float before the finite check below, so a double too large for a float
  // arrives there as infinity and is refused.
  const auto cells = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(values);
  if (!cells || cells.ndim() != 2 || cells.shape(0) != Frame::kDataRows || cells.shape(1) != Frame::kDataCols) {
    throw py::value_error("a frame is an array of 16 rows by 10 columns");
  }
  Frame frame;
  // unchecked skips bounds checks, so the shape test above must come first.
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

namespace {

using Raw = py::array_t<std::uint8_t, py::array::c_style>;
using Numbers = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Frames of raw values as they are, or any numbers checked one by one.
std::vector<RawFrame> raw_frames(const py::array& values, py::ssize_t frames) {
  // `frames` must match the array's shape, as both paths read that many times kDataCells values.
  std::vector<RawFrame> raw(static_cast<std::size_t>(frames));
  // uint8 holds nothing outside 0..255, so these values are copied without a check.
  if (py::isinstance<Raw>(values)) {
    const auto bytes = py::cast<Raw>(values);
    for (std::size_t k = 0; k < raw.size(); ++k) std::copy_n(bytes.data() + k * Frame::kDataCells, Frame::kDataCells, raw[k].begin());
    return raw;
  }
  const Numbers numbers = Numbers::ensure(values);
  if (!numbers) throw py::value_error("frames are arrays of numbers");
  for (std::size_t k = 0; k < raw.size(); ++k) {
    for (std::size_t i = 0; i < Frame::kDataCells; ++i) {
      const double value = numbers.data()[k * Frame::kDataCells + i];
      // Written as a negated range so that NaN, which fails both comparisons, is refused too.
      if (!(value >= 0.0 && value <= 255.0) || value != std::floor(value)) {
        // Frames count from 0, rows and columns from 1: i = 57 is row 6, column 8. A stack of one
        // still names its frame.
        const std::string frame = frames > 1 || values.ndim() == 3 ? "frame " + std::to_string(k) + ": " : "";
        throw py::value_error(frame + "row " + std::to_string(i / Frame::kDataCols + 1) + ", column " +
                              std::to_string(i % Frame::kDataCols + 1) +
                              " holds a value no sensor sends (whole numbers 0 to 255)");
      }
      raw[k][i] = static_cast<std::uint8_t>(value);
    }
  }
  return raw;
}

}  // namespace

RawFrame raw_frame_of_array(const py::array& values) {
  // ndim is tested first because shape() throws for a dimension the array lacks.
  if (values.ndim() != 2 || values.shape(0) != Frame::kDataRows || values.shape(1) != Frame::kDataCols) {
    throw py::value_error("a frame is an array of 16 rows by 10 columns");
  }
  return raw_frames(values, 1).front();
}

std::vector<RawFrame> raw_frames_of_array(const py::array& values) {
  if (values.ndim() != 3 || values.shape(1) != Frame::kDataRows || values.shape(2) != Frame::kDataCols) {
    throw py::value_error("frames are an array of N frames of 16 rows by 10 columns");
  }
  // A stack of no frames gives an empty vector.
  return raw_frames(values, values.shape(0));
}

}  // namespace pelm::python
