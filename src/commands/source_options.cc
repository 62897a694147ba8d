/*
 * Turns the option words that choose a source of frames into Options. bind_source ties SourceWords
 * to the binder; source_options and source_given then read both, so the command line has to be
 * read in between. Words that were not given leave the binder's defaults as they are.
 */
#include "commands/source_options.h"

#include <charconv>
#include <cmath>

namespace pelm {
namespace {

double seconds_of(const std::string& text) {
  const std::optional<double> seconds = timeout_of(text);
  if (!seconds) throw UsageError("--timeout needs a number of seconds, 0 or more, not '" + text + "'");
  return *seconds;
}

}  // namespace

void bind_source(OptionBinder& options, SourceWords& words) {
  options.value("--port", words.port, "DEVICE", "the sensor's serial device (default /dev/ttyS0, or as configured)",
                "a device, as in --port /dev/ttyUSB0");
  options.flag("--simulate", words.simulate, "the built-in simulated sensor instead of a serial device");
  options.value("--timeout", words.timeout, "SECONDS",
                "how long the sensor may keep quiet before error 24 (default 5, 0: for ever)", "a number of seconds");
  options.value("--log", words.log, "FILE", "log the run into FILE", "a file");
}

// from_chars takes no leading blank or plus sign, and comparing `end` refuses leftovers: "2.5"
// gives 2.5, "5s" gives nothing. It does read "inf" and "nan", which isfinite then turns away.
std::optional<double> timeout_of(std::string_view text) {
  double seconds = -1.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0.0) {
    return std::nullopt;
  }
  return seconds;
}

Options source_options(const OptionBinder& options, const SourceWords& words) {
  Options defaults = options.defaults();
  // Only a --port that was given clashes; a port among the defaults may stand beside --simulate.
  if (options.given("--port") && words.simulate) {
    throw UsageError("--port and --simulate name two sources of frames: give one of them");
  }
  if (options.given("--port")) defaults.port = words.port;
  if (words.simulate) defaults.simulate = true;
  if (options.given("--timeout")) defaults.timeout_seconds = seconds_of(words.timeout);
  if (options.given("--log")) defaults.log_file = words.log;
  return defaults;
}

bool source_given(const OptionBinder& options, const SourceWords& words) {
  return options.given("--port") || words.simulate;
}

std::string one_of(const std::string& option, const std::string& value, std::span<const std::string_view> choices) {
  for (const std::string_view choice : choices) {
    if (value == choice) return value;
  }
  // Reached only when nothing matched; the choices "csv" and "json" would be told as "csv, json".
  std::string list;
  for (const std::string_view choice : choices) list += (list.empty() ? "" : ", ") + std::string(choice);
  throw UsageError(option + " takes one of " + list + ", not '" + value + "'");
}

}  // namespace pelm
