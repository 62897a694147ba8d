/*
 * Turns C++ exceptions that leave the bindings into the Python exceptions defined in pelm._errors.
 * translate() rethrows what it is given, picks the class, builds an instance and sets it as the
 * current Python error. An exception of another type passes through its catch clauses and goes on
 * to pybind11's other translators.
 */
#include "errors.h"

#include <string>

#include "control/error_words.h"

namespace pelm::python {
namespace {

// Codes that only the line to the sensor gives.
bool is_device_code(int code) {
  return code == kDeviceTimeout || code == kBadFileNumber || code == kDeviceIoError || code == kDeviceUnavailable;
}

// The subject decides first; the code is consulted only when the error names no subject, and a
// code outside the device list then counts as a file error.
const char* exception_name(const Error& error) {
  switch (error.detail().subject_kind) {
    case ErrorDetail::Subject::kDevice: return "DeviceError";
    case ErrorDetail::Subject::kFile: return "FileError";
    case ErrorDetail::Subject::kNone: break;
  }
  return is_device_code(error.code()) ? "DeviceError" : "FileError";
}

void raise(const char* name, const py::object& instance) {
  const py::object type = py::module_::import("pelm._errors").attr(name);
  PyErr_SetObject(type.ptr(), instance.ptr());
}

void translate(std::exception_ptr raised) {
  try {
    std::rethrow_exception(raised);
  } catch (const Error& error) {
    // Step 0 means that no step was set, and Python sees None for it.
    const py::object step = error.step() != 0 ? py::object(py::int_(error.step())) : py::object(py::none());
    const char* name = exception_name(error);
    raise(name, py::module_::import("pelm._errors").attr(name)(error_words(error), error.code(), step, error.message()));
  } catch (const RecordingFailure& failure) {
    raise("RecordingError", py::module_::import("pelm._errors")
                                .attr("RecordingError")(failure.path + ": " + failure.what, failure.line, failure.path));
  }
}

}  // namespace

void register_errors(py::module_&) { py::register_exception_translator(translate); }

}  // namespace pelm::python
