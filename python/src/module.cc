// The native part of the pelm package: the program's own code for the
// sensor's line, its files, its figures, the calibration and the
// inspection station. The package (pelm/__init__.py) gives it its Python face.
#include <pybind11/pybind11.h>

#include "errors.h"

namespace pelm::python {
void bind_sensor(pybind11::module_& module);
void bind_files(pybind11::module_& module);
void bind_figures(pybind11::module_& module);
void bind_station(pybind11::module_& module);
void bind_calibration(pybind11::module_& module);
#ifdef PELM_HAVE_HDF5
void bind_hdf5(pybind11::module_& module);
#endif
}  // namespace pelm::python

PYBIND11_MODULE(_pelm, module) {
  using namespace pelm::python;
  module.doc() = "The native part of pelm; use the package pelm.";
  module.attr("VERSION") = PELM_VERSION;
  register_errors(module);
  bind_sensor(module);
  bind_files(module);
  bind_figures(module);
  bind_station(module);
  bind_calibration(module);
#ifdef PELM_HAVE_HDF5
  bind_hdf5(module);
#else
  module.attr("HAVE_HDF5") = false;
#endif
}
