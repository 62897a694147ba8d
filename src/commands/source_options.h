#pragma once

#include <optional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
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
// The words read into Options over the binder's defaults; raises
// UsageError.
Options source_options(const OptionBinder& options, const SourceWords& words);
// Whether --port or --simulate was given at all.
bool source_given(const OptionBinder& options, const SourceWords& words);

// `value` when it is one of `choices`; else a UsageError naming `option`.
std::string one_of(const std::string& option, const std::string& value, std::span<const std::string_view> choices);
inline std::string one_of(const std::string& option, const std::string& value,
                          std::initializer_list<std::string_view> choices) {
  return one_of(option, value, std::span<const std::string_view>(choices.begin(), choices.size()));
}

// A number of seconds, 0 or more, as --timeout and the configuration take
// it; nothing for any other text.
std::optional<double> timeout_of(std::string_view text);

}  // namespace pelm
