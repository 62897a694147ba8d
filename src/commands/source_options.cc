#include "commands/source_options.h"

#include <charconv>
#include <cmath>

namespace pelm {
namespace {

double seconds_of(const std::string& text) {
  double seconds = -1.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0.0) {
    throw UsageError("--timeout needs a number of seconds, 0 or more, not '" + text + "'");
  }
  return seconds;
}

}  // namespace

void bind_source(OptionBinder& options, SourceWords& words) {
  options.value("--port", words.port, "DEVICE", "the sensor's serial device (default /dev/ttyS0)",
                "a device, as in --port /dev/ttyUSB0");
  options.flag("--simulate", words.simulate, "the built-in simulated sensor instead of a serial device");
  options.value("--timeout", words.timeout, "SECONDS",
                "how long the sensor may keep quiet before error 24 (default 5, 0: for ever)", "a number of seconds");
  options.value("--log", words.log, "FILE", "log the run into FILE", "a file");
}

Options source_options(const OptionBinder& options, const SourceWords& words, Options defaults) {
  if (options.given("--port")) defaults.port = words.port;
  defaults.simulate = words.simulate;
  if (options.given("--timeout")) defaults.timeout_seconds = seconds_of(words.timeout);
  if (options.given("--log")) defaults.log_file = words.log;
  return defaults;
}

bool source_given(const OptionBinder& options, const SourceWords& words) {
  return options.given("--port") || words.simulate;
}

std::string one_of(const std::string& option, const std::string& value, const std::vector<std::string>& choices) {
  for (const std::string& choice : choices) {
    if (value == choice) return value;
  }
  std::string list;
  for (const std::string& choice : choices) list += (list.empty() ? "" : ", ") + choice;
  throw UsageError(option + " takes one of " + list + ", not '" + value + "'");
}

}  // namespace pelm
