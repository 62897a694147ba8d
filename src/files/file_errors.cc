/*
 * Builds the errors for failed work on files, with the code and reason taken from errno and the
 * path shown from the root.
 */
#include "files/file_errors.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pelm {

Error file_error(int code, std::string what, const std::string& path, std::string reason) {
  return Error(code, ErrorDetail{std::move(what), path, ErrorDetail::Subject::kFile, std::move(reason), {}});
}

void raise_errno(int fallback, std::string what, const std::string& path) {
  // Kept before any other call can change it.
  const int err = errno;
  throw file_error(error_code_from_errno(err, fallback), std::move(what), path, std::strerror(err));
}

std::string shown_path(const std::string& path) {
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  // The normal form is made from the text alone: "/a/b/../c" becomes "/a/c" even where b is a
  // link.
  return failed ? path : absolute.lexically_normal().string();
}

void not_a_regular_file(std::string what, const std::string& path) {
  throw file_error(kPathFileAccessError, std::move(what), shown_path(path), "not a regular file");
}

}  // namespace pelm
