#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace pelm {

// Error codes the program reports. The trap itself only tells 57 apart.
enum ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kDeviceTimeout = 24,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
};

// What the code means, in the words of the error table ("device I/O error").
std::string_view error_meaning(int code);

// What the operator reads about a failure, beside the code and step:
// "<what> <subject>: <reason>. <advice>", as in
// "cannot open /dev/ttyUSB9: No such file or directory. Give the port ...".
struct ErrorDetail {
  enum class Subject { kNone, kDevice, kFile };
  std::string what;            // what failed: "cannot open"
  std::string subject;         // the device or file it concerns
  Subject subject_kind = Subject::kNone;
  std::string reason;          // the system's reason: "Permission denied"
  std::string advice;          // what to do about it
};

// Raised by a failing operation. The platform knows the code; the step that
// ran the operation is filled in by the error trap (0 until then).
class Error : public std::runtime_error {
 public:
  explicit Error(int code, const std::string& what = {}, int step = 0)
      : std::runtime_error(what.empty() ? "error " + std::to_string(code) : what),
        code_(code),
        step_(step) {
    detail_.what = what;
  }
  Error(int code, ErrorDetail detail);

  int code() const { return code_; }
  int step() const { return step_; }
  void set_step(int step) { step_ = step; }
  const ErrorDetail& detail() const { return detail_; }
  // Advice is often known only above the layer that raised the error (which
  // file it was, what it was for); an advice given earlier stays.
  void add_advice(std::string advice);

  // Plain words for the message line: what failed, on which device or file,
  // the system's reason and what to do. An error raised with no words says
  // what its code means.
  std::string message() const;

 private:
  int code_;
  int step_;
  ErrorDetail detail_;
};

// Runs `operation`; an Error it raises leaves with `advice` added.
template <class Operation>
void with_advice(std::string_view advice, Operation&& operation) {
  try {
    std::forward<Operation>(operation)();
  } catch (Error& error) {
    error.add_advice(std::string(advice));
    throw;
  }
}

// Maps an errno value from a failed system call to the code the operator sees.
int error_code_from_errno(int err, int fallback);

// The message `what` with `subject` (the file or device it is about) in
// front, unless it names it already.
std::string naming(const std::string& subject, const std::string& what);

}  // namespace pelm
