// A pad's calibration: counts to pressure and the force figures, on the
// code pelm scan --calibration and pelm live run.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "arrays.h"
#include "calibration/calibration.h"
#include "calibration/calibration_file.h"
#include "calibration/force_figures.h"
#include "files/posix_file_system.h"
#include "pad_calibration.h"

namespace pelm::python {
namespace {

using Pressures = std::vector<float>;

// Frames of a stack, or the one frame, as the program's raw frames, and the
// shape their results take.
struct Stack {
  std::vector<RawFrame> frames;
  // Set when the caller passed a bare frame; a stack that happens to hold one frame leaves it
  // false and keeps its leading axis.
  bool one = false;
};

// Two dimensions mean a single frame, wrapped as a list of one so that the loops below need no
// second path; any other number of dimensions is left to raw_frames_of_array.
Stack stack_of(const py::array& values) {
  if (values.ndim() == 2) return {{raw_frame_of_array(values)}, true};
  return {raw_frames_of_array(values), false};
}

// Puts the frame count in front of the shape of one frame's result. With 5 frames, {16, 10}
// becomes {5, 16, 10} and {} becomes {5}; for a bare frame both stay as given, so a single figure
// comes out as an array without dimensions.
std::vector<py::ssize_t> frames_shape(const Stack& stack, std::vector<py::ssize_t> each) {
  if (!stack.one) each.insert(each.begin(), static_cast<py::ssize_t>(stack.frames.size()));
  return each;
}

// The force figures of each frame, a column each; where there is no
// pressure the peak's element is (0, 0), and without force the centre is
// NaN, as the program leaves them out.
struct ForceColumns {
  // The vectors are flat: after N frames a single figure has N entries and a pair has 2N, row or
  // down value first. The shapes given in arrays() rely on these lengths.
  std::vector<float> total, peak, centre_element, centre_in, centre_mm, area_mm2, area_sq_in;
  std::vector<std::int32_t> peak_element, contact;

  void add(const ForceFigures& f) {
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    total.push_back(f.total_force_n);
    peak.push_back(f.peak_kpa);
    peak_element.insert(peak_element.end(), {f.peak_row, f.peak_col});
    // A substitute with all six members NaN lets the pair columns take their two entries even
    // without a centre; skipping the frame instead would shift every later row.
    const CentreOfForce c = f.centre.value_or(CentreOfForce{kNone, kNone, kNone, kNone, kNone, kNone});
    centre_element.insert(centre_element.end(), {c.row, c.col});
    centre_in.insert(centre_in.end(), {c.down_in, c.across_in});
    centre_mm.insert(centre_mm.end(), {c.down_mm, c.across_mm});
    contact.push_back(f.contact_elements);
    area_mm2.push_back(f.contact_area_mm2);
    area_sq_in.push_back(f.contact_area_sq_in);
  }

  // Callable only on an expiring object, because it moves each vector into its numpy array and
  // leaves the columns empty. The stack must be the one whose frames were added, as its size gives
  // the leading axis.
  py::dict arrays(const Stack& stack) && {
    const auto column = [&](auto&& values, std::vector<py::ssize_t> each, const py::dtype& dtype) {
      return owning_array(std::move(values), frames_shape(stack, std::move(each)), dtype);
    };
    py::dict columns;
    columns["total_force_n"] = column(std::move(total), {}, py::dtype::of<float>());
    columns["peak_kpa"] = column(std::move(peak), {}, py::dtype::of<float>());
    columns["peak_element"] = column(std::move(peak_element), {2}, py::dtype::of<std::int32_t>());
    columns["centre_of_force_element"] = column(std::move(centre_element), {2}, py::dtype::of<float>());
    columns["centre_of_force_in"] = column(std::move(centre_in), {2}, py::dtype::of<float>());
    columns["centre_of_force_mm"] = column(std::move(centre_mm), {2}, py::dtype::of<float>());
    columns["contact_elements"] = column(std::move(contact), {}, py::dtype::of<std::int32_t>());
    columns["contact_area_mm2"] = column(std::move(area_mm2), {}, py::dtype::of<float>());
    columns["contact_area_sq_in"] = column(std::move(area_sq_in), {}, py::dtype::of<float>());
    return columns;
  }
};

}  // namespace

// The file is read and the map built without the GIL, as no Python object is touched here. The
// order matters: the id and the map are both made from calibration_, which must be filled first.
// If reading throws, the guard takes the GIL back on the way out.
PadCalibration::PadCalibration(const std::string& path) {
  const py::gil_scoped_release released;
  PosixFileSystem files;
  calibration_ = read_calibration(files, path);
  id_ = calibration_id(calibration_);
  map_ = std::make_unique<PressureMap>(calibration_);
}

py::dict PadCalibration::fields() const {
  const Calibration& c = calibration_;
  py::dict fields;
  fields["id"] = id_;
  fields["pad_name"] = c.pad_name;
  fields["date"] = c.date;
  fields["software_version"] = c.software_version;
  std::vector<std::tuple<float, int>> levels;
  for (const CalibrationLevel& level : c.levels) levels.emplace_back(level.kpa, level.frames);
  fields["levels"] = levels;
  fields["threshold_counts"] = c.threshold_counts;
  fields["scale"] = c.scale;
  // Both branches are cast to py::object because the conditional operator needs one common type
  // for a tuple and None.
  fields["weight"] = c.weight ? py::object(py::make_tuple(c.weight->newtons, c.weight->measured_n, c.weight->frames))
                              : py::object(py::none());
  // One byte for each element, since std::vector<bool> packs its bits and has no plain buffer that
  // numpy could take over as a bool array.
  std::vector<std::uint8_t> dead;
  for (std::size_t k = 0; k < Frame::kDataCells; ++k) dead.push_back(map_->dead(k) ? 1 : 0);
  fields["dead"] = owning_array(std::move(dead), {Frame::kDataRows, Frame::kDataCols}, py::dtype::of<bool>());
  return fields;
}

// The Python array is turned into C++ frames first, so the loop can run without the GIL; the GIL
// is back before the result array is made. Values are laid end to end in frame order, which is the
// order the final shape reads them in.
py::array PadCalibration::pressure(const py::array& values) const {
  const Stack stack = stack_of(values);
  Pressures kpa;
  {
    const py::gil_scoped_release released;
    // Room for the whole result at once: 100 frames of 160 elements are 16,000 floats, with no
    // regrowth on the way.
    kpa.reserve(stack.frames.size() * Frame::kDataCells);
    for (const RawFrame& raw : stack.frames) {
      const PressureFrame frame = map_->apply(raw);
      kpa.insert(kpa.end(), frame.begin(), frame.end());
    }
  }
  return owning_array(std::move(kpa), frames_shape(stack, {Frame::kDataRows, Frame::kDataCols}),
                      py::dtype::of<float>());
}

// Works in the same three stages as pressure(): convert with the GIL, compute without it, build
// the arrays with it again. The figures come from the same map_->apply, so they agree with the
// pressures that pressure() returns for the same frames.
py::dict PadCalibration::force(const py::array& values) const {
  const Stack stack = stack_of(values);
  ForceColumns columns;
  {
    const py::gil_scoped_release released;
    for (const RawFrame& raw : stack.frames) columns.add(force_figures(map_->apply(raw)));
  }
  return std::move(columns).arrays(stack);
}

void bind_calibration(py::module_& module) {
  py::class_<PadCalibration>(module, "Calibration")
      .def(py::init<const std::string&>(), py::arg("path"))
      .def("fields", &PadCalibration::fields)
      .def("pressure", &PadCalibration::pressure, py::arg("frames"))
      .def("force", &PadCalibration::force, py::arg("frames"));
}

}  // namespace pelm::python
