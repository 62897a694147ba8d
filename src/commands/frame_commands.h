#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"
#include "control/options.h"

namespace pelm {

// One command as its command line asks for it.
struct CommandRequest {
  std::string name;                // "scan", "compare", ...
  std::vector<std::string> files;  // the frame files named, in order
  std::string output;              // -o: a path; "" or "-" for standard output
  float tolerance_percent = 0.0F;  // --tolerance, read as the menu reads it
  bool csv = false;
  bool json = false;
  std::string calibration;  // --calibration: a calibration file; empty for none
  Options options;  // the sensor's port or --simulate, and the run's --timeout and --log
  bool operator==(const CommandRequest&) const = default;
};

// The rows of the commands on frames: scan, compare, edge, relief, map and
// ports. Each binds the options its row names into a CommandRequest.
std::vector<CommandRow> frame_command_rows();

// The request a frame command was given, for tests of the command line;
// null for any other command.
const CommandRequest* frame_request(const Command& command);

}  // namespace pelm
