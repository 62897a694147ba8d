#pragma once

#include <string>
#include <vector>

#include "commands/command.h"
#include "control/options.h"

namespace pelm {

// SOURCE: where frames come from (--port DEVICE or --simulate), with the
// run's --timeout and --log, as the interactive program and the commands
// take them.
struct SourceWords {
  std::string port, timeout, log;
  bool simulate = false;
};

void bind_source(OptionBinder& options, SourceWords& words);
// The words read into Options over `defaults`; raises UsageError.
Options source_options(const OptionBinder& options, const SourceWords& words, Options defaults = {});
// Whether --port or --simulate was given at all.
bool source_given(const OptionBinder& options, const SourceWords& words);

// `value` when it is one of `choices`; else a UsageError naming `option`.
std::string one_of(const std::string& option, const std::string& value, const std::vector<std::string>& choices);

}  // namespace pelm
