#pragma once

#include <string>
#include <variant>
#include <vector>

#include "control/live.h"
#include "control/record.h"
#include "platform/command_line.h"

namespace pelm {

// The command lines of `pelm live` and `pelm record`; `args` are the words
// after the command's name. SOURCE is --port DEVICE (or the device alone),
// --simulate, or for live --replay FILE.
std::variant<LiveOptions, EarlyExit> parse_live_command(const std::vector<std::string>& args);
std::variant<RecordOptions, EarlyExit> parse_record_command(const std::vector<std::string>& args);

std::string live_usage_text();
std::string record_usage_text();

}  // namespace pelm
