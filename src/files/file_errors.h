#pragma once

#include <string>

#include "common/error.h"

namespace pelm {

// The error of a failed call on `path`, in plain words: what failed, on
// which file, and the system's reason.
Error file_error(int code, std::string what, const std::string& path, std::string reason);

// file_error for the errno of the call that just failed; `fallback` is the
// code for an errno the table does not know.
[[noreturn]] void raise_errno(int fallback, std::string what, const std::string& path);

// The operator is told where a file was looked for, so a relative path is
// shown from the root.
std::string shown_path(const std::string& path);

// Error 75 for a folder, a FIFO, a device or anything else not a regular
// file, named by its path from the root.
[[noreturn]] void not_a_regular_file(std::string what, const std::string& path);

}  // namespace pelm
