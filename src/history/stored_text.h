#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/wall_clock.h"

namespace pelm::history {

// How a history database keeps what is no plain column, the station's and
// the plant's alike: the reasons as one text, a line each, and a moment as
// the station wrote it, with its UTC milliseconds beside it.
std::string lines_text(const std::vector<std::string>& lines);
std::vector<std::string> lines_of(const std::string& text);
// The moment of `text`; where it cannot be read, `utc_ms` with no offset.
LocalTime time_of(const std::string& text, std::int64_t utc_ms);

}  // namespace pelm::history
