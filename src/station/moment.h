#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pelm::station {

// A moment as a person types it for a history's range, in milliseconds
// since 1970 UTC: a date (2026-12-22), or a date and a time of day to the
// minute, second or millisecond (2026-12-22T14:03, 2026-12-22 14:03:07.5),
// with an offset from UTC (+01:00, -0500, Z) or, without one, in the
// offset `local` (the station's own). None for anything else.
std::optional<std::int64_t> parse_moment(std::string_view text, std::chrono::minutes local);

}  // namespace pelm::station
