#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "calibration/calibration.h"

namespace pelm::python {

namespace py = pybind11;

// A calibration file as the program reads it, made ready to apply once;
// pelm.Calibration's native part, which pelm.export takes as it is.
class PadCalibration {
 public:
  explicit PadCalibration(const std::string& path);

  const Calibration& calibration() const { return calibration_; }
  py::dict fields() const;
  py::array pressure(const py::array& values) const;
  py::dict force(const py::array& values) const;

 private:
  Calibration calibration_;
  std::string id_;
  std::unique_ptr<PressureMap> map_;
};

}  // namespace pelm::python
