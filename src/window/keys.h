#pragma once

#include <string_view>
#include <vector>

#include "screen/console_device.h"

namespace pelm {

// The keys for text typed into the window (UTF-8, as the desktop's input
// method delivers it): printable ASCII as it is, other characters as their
// code page 437 byte. Characters the code page lacks, control characters
// and broken sequences give no key.
std::vector<Key> keys_from_text(std::string_view utf8);

}  // namespace pelm
