#pragma once

#include <variant>

#include "commands/command_line_parser.h"
#include "commands/frame_commands.h"
#include "commands/live_commands.h"

namespace pelm {

// What a parsed command line chose, for tests that look at the words a
// command was given; null where it chose something else.
inline Command* command_of(const CommandLine& line) {
  const auto* chosen = std::get_if<ChosenCommand>(&line);
  return chosen != nullptr ? chosen->command.get() : nullptr;
}
inline const CommandRequest* frame_request_of(const CommandLine& line) {
  const Command* command = command_of(line);
  return command != nullptr ? frame_request(*command) : nullptr;
}
inline const LiveOptions* live_request_of(const CommandLine& line) {
  const Command* command = command_of(line);
  return command != nullptr ? live_request(*command) : nullptr;
}
inline const RecordOptions* record_request_of(const CommandLine& line) {
  const Command* command = command_of(line);
  return command != nullptr ? record_request(*command) : nullptr;
}

}  // namespace pelm
