/*
 * Gives Python the inspection figures: contact area, the comparison of two frames and the position
 * of an edge. Each function converts its numpy input to the program's frames, calls the inspection
 * code and returns plain numbers or an array. No state is kept between calls.
 */
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <tuple>
#include <vector>

#include "arrays.h"
#include "inspect/compare.h"
#include "inspect/edge.h"

namespace pelm::python {
namespace {

using Cells = py::array_t<float, py::array::c_style | py::array::forcecast>;

// One frame's area, or one for each frame of a stack (N, 16, 10).
py::object contact_area_of(const py::array& values) {
  // Any input without exactly three dimensions is treated as one frame, and frame_of_array judges
  // its shape.
  if (values.ndim() != 3) return py::float_(contact_area(frame_of_array(values)));
  // ensure() gives a dense row-major float array, converting where needed, and an empty handle
  // instead of an exception when it can't; the handle is therefore tested before its shape is
  // read.
  const Cells cells = Cells::ensure(values);
  if (!cells || cells.shape(1) != Frame::kDataRows || cells.shape(2) != Frame::kDataCols) {
    throw py::value_error("frames are an array of N frames of 16 rows by 10 columns");
  }
  std::vector<float> areas;
  areas.reserve(static_cast<std::size_t>(cells.shape(0)));
  for (py::ssize_t k = 0; k < cells.shape(0); ++k) {
    // A view of frame k, not a copy: passing `cells` as the base keeps the buffer alive. Frame 2
    // starts at value 320.
    const py::array one = py::array(py::dtype::of<float>(), {Frame::kDataRows, Frame::kDataCols},
                                    {}, cells.data() + k * Frame::kDataCells, cells);
    areas.push_back(contact_area(frame_of_array(one)));
  }
  const auto n = static_cast<py::ssize_t>(areas.size());
  return owning_array(std::move(areas), {n}, py::dtype::of<float>());
}

// As the menu's comparison: the tolerance in percent, divided as step 2400
// divides it.
std::tuple<float, float, float, bool> compare_parts(const py::array& good, const py::array& checked,
                                                    float tolerance_percent) {
  // A tolerance of 5 percent becomes 0.05, and this fraction is what the caller gets back.
  const float tolerance = tolerance_percent / 100.0F;
  const ContactAreas areas = contact_areas(frame_of_array(good), frame_of_array(checked));
  return {areas.good, areas.checked, tolerance, within_tolerance(areas, tolerance)};
}

std::tuple<float, float, std::tuple<float, float, float, float>> edge_of(const py::array& frame) {
  const EdgeRows rows = edge_rows(frame_of_array(frame));
  return {rotation_degrees(rows), centre_offset_inches(rows), {rows.left, rows.right, rows.mid_left, rows.mid_right}};
}

}  // namespace

void bind_figures(py::module_& module) {
  module.def("contact_area", &contact_area_of, py::arg("frame"));
  module.def("compare", &compare_parts, py::arg("good"), py::arg("new"), py::arg("tolerance"));
  module.def("edge", &edge_of, py::arg("frame"));
  module.attr("ELEMENT_PITCH_INCHES") = kElementPitch;
  module.attr("ELEMENT_AREA_SQUARE_INCHES") = kElementArea;
}

}  // namespace pelm::python
