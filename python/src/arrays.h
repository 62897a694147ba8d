#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "common/frame.h"
#include "common/raw_frame.h"

namespace pelm::python {

namespace py = pybind11;

// A numpy array that owns `values`, without a copy.
template <class T>
py::array owning_array(std::vector<T>&& values, std::vector<py::ssize_t> shape, const py::dtype& dtype) {
  auto* held = new std::vector<T>(std::move(values));
  const py::capsule owner(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array(dtype, std::move(shape), {}, held->data(), owner);
}

// Frames as the program's array: rows first, uint8 (16, 10).
py::array raw_frame_array(const RawFrame& raw);
// The data cells of a frame, float32 (16, 10).
py::array frame_array(const Frame& frame);
// A (16, 10) array of numbers as a frame; raises ValueError for another
// shape and for a value that is not finite.
Frame frame_of_array(const py::array& values);
// A (16, 10) array, or a stack (N, 16, 10), of values a sensor sends:
// raises ValueError for another shape and for a value that is no whole
// number 0..255, naming its row and column as the program does.
RawFrame raw_frame_of_array(const py::array& values);
std::vector<RawFrame> raw_frames_of_array(const py::array& values);

}  // namespace pelm::python
