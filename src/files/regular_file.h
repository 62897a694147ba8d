#pragma once

#include <string>

namespace pelm {

// A descriptor open for reading on the regular file at `path` (a symbolic
// link to one is read as that file). Anything else is error 75 at once and
// is never opened for real: opening a FIFO waits for a writer, and opening
// a device may wait on it or change it. Raises pelm::Error naming the path.
int open_regular(const std::string& path);

}  // namespace pelm
