#pragma once

#include <vector>

#include "commands/command.h"

namespace pelm {

// The plant's commands: collect (the collector) and stations (the table of
// stations it keeps).
std::vector<CommandRow> plant_command_rows();

}  // namespace pelm
