#include "platform/command_line.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "common/number_parse.h"

namespace pelm {
namespace {

EarlyExit usage_error(const std::string& message) {
  return {kUsageError, "", "pelm: " + message + "\n\n" + usage_text()};
}

// Whether `word` is the option `name`, alone or as "name=value".
bool is_option(const std::string& word, std::string_view name) {
  return word == name || (word.starts_with(name) && word.size() > name.size() && word[name.size()] == '=');
}

// The value of "--name VALUE" or "--name=VALUE"; `next` advances past a
// separate value. An empty value, or another option in its place, is none.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::size_t& next,
                                        std::string_view name) {
  const std::string& word = args[next];
  if (word.size() > name.size()) {
    std::string value = word.substr(name.size() + 1);
    if (value.empty()) return std::nullopt;
    return value;
  }
  if (next + 1 >= args.size() || args[next + 1].starts_with("--") || args[next + 1].empty()) return std::nullopt;
  return args[++next];
}

// A time in seconds, whole or with a fraction; nothing for text that is no
// number, a negative one, or one too large to wait for.
std::optional<double> seconds_value(const std::string& text) {
  const ParsedNumber number = parse_leading_number(text);
  if (number.length != text.size() || number.overflow || number.value < 0.0F) return std::nullopt;
  return std::stod(text);
}

}  // namespace

std::string usage_text() {
  return "usage: pelm [--port DEVICE] [--simulate] [--log FILE] [--timeout SECONDS]\n"
         "       pelm -h | --help | -V | --version\n"
         "\n"
         "Reads frames from a PELM tactile sensor on a serial line and shows them.\n"
         "\n"
         "  --port DEVICE      the serial device the sensor is attached to (default /dev/ttyS0)\n"
         "  --simulate         use the built-in simulated sensor instead of a serial device\n"
         "  --log FILE         append one line for each report, retry, scan, save and port\n"
         "                     open or close to FILE\n"
         "  --timeout SECONDS  a reply that stops this long is error 24 (default 5; 0 waits\n"
         "                     for ever)\n"
         "  -h, --help         show this text and exit\n"
         "  -V, --version      show the version and exit\n";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--help" || word == "-h") return EarlyExit{0, usage_text(), ""};
    if (word == "--version" || word == "-V") return EarlyExit{0, std::string("pelm ") + PELM_VERSION + "\n", ""};
    if (word == "--simulate") {
      options.simulate = true;
    } else if (is_option(word, "--port")) {
      const std::optional<std::string> port = option_value(args, i, "--port");
      if (!port) return usage_error("option --port needs a device, as in --port /dev/ttyUSB0");
      options.port = *port;
    } else if (is_option(word, "--log")) {
      const std::optional<std::string> file = option_value(args, i, "--log");
      if (!file) return usage_error("option --log needs a file, as in --log pelm.log");
      options.log_file = *file;
    } else if (is_option(word, "--timeout")) {
      const std::optional<std::string> text = option_value(args, i, "--timeout");
      const std::optional<double> seconds = text ? seconds_value(*text) : std::nullopt;
      if (!seconds) {
        return usage_error("option --timeout needs a number of seconds, 0 or more, as in --timeout 5" +
                           (text ? ", not '" + *text + "'" : std::string()));
      }
      options.timeout_seconds = *seconds;
    } else if (word.starts_with("-")) {
      return usage_error("unknown option '" + word + "'");
    } else {
      return usage_error("unexpected argument '" + word + "'");
    }
  }
  return options;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_command_line(args);
}

}  // namespace pelm
