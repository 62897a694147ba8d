#pragma once

#include <vector>

#include "commands/command.h"

namespace pelm {

// The rows of the inspection station's commands: reference, inspect,
// replay-inspection and history. Each opens the history (--db PATH,
// pelm.db in the working folder by default) and runs its function of
// commands/station_commands.h.
std::vector<CommandRow> station_command_rows();

}  // namespace pelm
