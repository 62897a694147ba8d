#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace pelm::python {

namespace py = pybind11;

// The program's errors as the package's exceptions (pelm.DeviceError,
// pelm.FileError, pelm.RecordingError), each with the code, the step and
// the plain words the program would show.
void register_errors(pybind11::module_& module);

// A recording that is none, with the file it came from.
struct RecordingFailure {
  std::string path;
  std::string what;  // "line 4: ..."
  int line;
};

// Runs `operation`; a pelm::Error it raises without a step of its own
// leaves with `step`, the program's number for the same operation.
template <class Operation>
auto at_step(int step, Operation&& operation);

}  // namespace pelm::python

#include "common/error.h"

template <class Operation>
auto pelm::python::at_step(int step, Operation&& operation) {
  try {
    return operation();
  } catch (Error& error) {
    if (error.step() == 0) error.set_step(step);
    throw;
  }
}
