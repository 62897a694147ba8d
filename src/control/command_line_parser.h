#pragma once

#include <string>
#include <variant>
#include <vector>

#include "control/commands.h"
#include "control/live.h"
#include "control/record.h"
#include "control/options.h"

namespace pelm {

// What the command line asks for: the interactive program with its
// options, one command, the live view or a recording, or an end before
// anything starts (--help, --version, a wrong command line), which main
// prints and exits with.
using CommandLine = std::variant<Options, CommandRequest, EarlyExit, LiveOptions, RecordOptions>;

// Every command the command line takes: the command table's, then live and
// record.
std::vector<const CommandEntry*> every_command();

// `args` are the words after the program name.
CommandLine parse_command_line(const std::vector<std::string>& args);
CommandLine parse_command_line(int argc, const char* const* argv);

// The synopsis of every way to call the program, for a wrong command line.
std::string usage_text();

}  // namespace pelm
