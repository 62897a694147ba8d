#pragma once

#include <stdexcept>
#include <string>

namespace pelm {

// Error codes the program reports. The trap itself only tells 57 apart.
enum ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
};

// Raised by a failing operation. The platform knows the code; the step that
// ran the operation is filled in by the error trap (0 until then).
class Error : public std::runtime_error {
 public:
  explicit Error(int code, const std::string& what = {}, int step = 0)
      : std::runtime_error(what.empty() ? "error " + std::to_string(code) : what),
        code_(code),
        step_(step) {}

  int code() const { return code_; }
  int step() const { return step_; }
  void set_step(int step) { step_ = step; }

 private:
  int code_;
  int step_;
};

// Maps an errno value from a failed system call to the code the operator sees.
int error_code_from_errno(int err, int fallback);

// The message `what` with `subject` (the file or device it is about) in
// front, unless it names it already.
std::string naming(const std::string& subject, const std::string& what);

}  // namespace pelm
