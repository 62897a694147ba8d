#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pelm::testing {

// Variables to set for a child process, over the test's own environment;
// a variable with an empty value is removed instead.
using Environment = std::vector<std::pair<std::string, std::string>>;

// This process's environment with `changes` made.
std::vector<std::string> environment_with(const Environment& changes);

// The null-ended pointer array execve and posix_spawn take; it points into
// `words`, which must outlive it.
std::vector<char*> c_strings(std::vector<std::string>& words);

}  // namespace pelm::testing
