#pragma once

#include <string>

namespace pelm {

// This computer's name, as a station is called by default; "station" when
// the system gives none. Only letters, digits, '-', '_' and '.' are kept.
std::string host_name();

}  // namespace pelm
