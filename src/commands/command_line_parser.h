#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "commands/command.h"
#include "control/options.h"

namespace pelm {

// A command of the table with the words it was given, checked.
struct ChosenCommand {
  const CommandRow* row = nullptr;
  std::shared_ptr<Command> command;
};

// What the command line asks for: the interactive program with its
// options, one command, or an end before anything starts (--help,
// --version, a wrong command line), which main prints and exits with.
using CommandLine = std::variant<Options, ChosenCommand, EarlyExit>;

// `args` are the words after the program name; `defaults` hold where the
// line says nothing (the configuration's values).
CommandLine parse_command_line(const std::vector<std::string>& args, const Options& defaults = {});
CommandLine parse_command_line(int argc, const char* const* argv, const Options& defaults = {});

// The synopsis of every way to call the program, for a wrong command line.
std::string usage_text();

}  // namespace pelm
