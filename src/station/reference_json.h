#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "station/reference.h"

namespace pelm::station {

// A reference as a JSON document, for moving it between stations:
//
//   {"format": "pelm-reference", "format_version": 1, "name", "version",
//    "created" (with its offset from UTC), "software_version", "part_count",
//    "limits": {"area_tolerance_percent", "spreads", "max_outside",
//               "spread_floor", "angle_limit_degrees", "offset_limit_inches"},
//    "area", "angle", "offset": {"mean", "spread"},
//    "elements": {"mean": [16 rows of 10], "spread": [16 rows of 10]}}
std::string reference_json(const Reference& reference);

// The longest document read back; a reference takes a few kilobytes.
inline constexpr std::size_t kLongestReferenceJson = 1 << 20;

// The reference a document holds. Every field is checked and bounded; any
// that is missing, of the wrong kind or out of bounds raises
// ReferenceError naming it.
Reference reference_from_json(std::string_view text);

}  // namespace pelm::station
