/*
 * Gives failures their words and their codes. The parts of an ErrorDetail are joined into one
 * headline that serves both what() and message(), and only message() adds the advice and the
 * closing full stop. An error without words falls back on its code, as a number in what() and as
 * the table's meaning in message().
 */
#include "common/error.h"

#include <cctype>
#include <cerrno>

namespace pelm {
namespace {

// Each separator is added only between two parts that are present: "cannot open" and "/x" with no
// reason give "cannot open /x", and a reason alone has no colon before it.
std::string headline(const ErrorDetail& d) {
  std::string text = d.what;
  if (!d.subject.empty()) text += (text.empty() ? "" : " ") + d.subject;
  if (!d.reason.empty()) text += (text.empty() ? "" : ": ") + d.reason;
  return text;
}

}  // namespace

std::string_view error_meaning(int code) {
  switch (code) {
    case kIllegalFunctionCall:
      return "illegal function call";
    case kOverflow:
      return "overflow";
    case kDeviceTimeout:
      return "device timeout";
    case kBadFileNumber:
      return "bad file number";
    case kFileNotFound:
      return "file not found";
    case kDeviceIoError:
      return "device I/O error";
    case kDiskFull:
      return "disk full";
    case kInputPastEnd:
      return "input past end of file";
    case kDeviceUnavailable:
      return "device unavailable";
    case kPermissionDenied:
      return "permission denied";
    case kPathFileAccessError:
      return "path/file access error";
    default:
      return "error";
  }
}

// The base class is initialised before detail_, so the headline is read before the detail is moved
// away. what() is fixed from then on; advice added later shows only in message().
Error::Error(int code, ErrorDetail detail)
    : std::runtime_error(headline(detail).empty() ? "error " + std::to_string(code) : headline(detail)),
      code_(code),
      step_(0),
      detail_(std::move(detail)) {}

void Error::add_advice(std::string advice) {
  // with_advice calls this as the error travels outwards, so the innermost advice is the one kept.
  if (detail_.advice.empty()) detail_.advice = std::move(advice);
}

std::string Error::message() const {
  std::string text = headline(detail_);
  if (text.empty()) {
    text = std::string(error_meaning(code_));
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  }
  if (!detail_.advice.empty()) text += ". " + detail_.advice;
  // The text cannot be empty here, since error_meaning has words even for an unknown code. Advice
  // that ends in a full stop gets no second one.
  if (text.back() != '.') text += '.';
  return text;
}

int error_code_from_errno(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case EIO:
      return kDeviceIoError;
    case EBADF:
      return kBadFileNumber;
    case EBUSY:
    case ENODEV:
    case ENXIO:
      return kDeviceUnavailable;
    case EISDIR:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathFileAccessError;
    default:
      return fallback;
  }
}

std::string naming(const std::string& subject, const std::string& what) {
  // A plain substring search: a subject inside a longer word counts as named, and an empty subject
  // leaves the message as it is.
  return what.find(subject) != std::string::npos ? what : subject + ": " + what;
}

}  // namespace pelm
