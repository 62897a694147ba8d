#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace pelm {

// The words of a log line after its time stamp: an event name, then
// key=value fields, so that a line can be read by eye and picked apart by
// a script alike.

// " key=value", the value in double quotes when it holds a space, a quote,
// a control or nothing; a quote or backslash inside is escaped with a
// backslash, a line end becomes a space and any other control is spelt out
// (escape_controls).
std::string log_field(std::string_view key, std::string_view value);

// "report code=68 step=1230 device=/dev/ttyUSB9 what="cannot open"
// reason="No such file or directory"", for a report or a silent retry.
std::string error_event(std::string_view event, const Error& error);

}  // namespace pelm
