#include "platform/command_line.h"

#include <optional>
#include <string_view>

namespace pelm {
namespace {

constexpr std::string_view kPortOption = "--port";
constexpr std::string_view kDisplayOption = "--display";

EarlyExit usage_error(const std::string& message) {
  return {kUsageError, "", "pelm: " + message + "\n\n" + usage_text()};
}

bool is_option(const std::string& word, std::string_view option) {
  return word == option || (word.starts_with(option) && word.size() > option.size() && word[option.size()] == '=');
}

// The value of "OPTION VALUE" or "OPTION=VALUE"; `next` advances past a
// separate value. An empty value, or another option in its place, is none.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::size_t& next,
                                        std::string_view option) {
  const std::string& word = args[next];
  if (word.size() > option.size()) return word.substr(option.size() + 1);
  if (next + 1 >= args.size() || args[next + 1].starts_with("--")) return std::nullopt;
  return args[++next];
}

}  // namespace

std::string usage_text() {
  return "usage: pelm [--port DEVICE] [--simulate] [--display terminal|window]\n"
         "       pelm --help | --version\n"
         "\n"
         "Reads frames from a PELM tactile sensor on a serial line and shows them.\n"
         "\n"
         "  --port DEVICE  the serial device the sensor is attached to (default /dev/ttyS0)\n"
         "  --simulate     use the built-in simulated sensor instead of a serial device\n"
         "  --display terminal|window\n"
         "                 where the screen shows: this terminal (the default) or a\n"
         "                 desktop window like the colour PC screen\n"
         "  --help         show this text and exit\n"
         "  --version      show the version and exit\n";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--help") return EarlyExit{0, usage_text(), ""};
    if (word == "--version") return EarlyExit{0, std::string("pelm ") + PELM_VERSION + "\n", ""};
    if (word == "--simulate") {
      options.simulate = true;
    } else if (is_option(word, kPortOption)) {
      const std::optional<std::string> port = option_value(args, i, kPortOption);
      if (!port || port->empty()) return usage_error("option --port needs a device, as in --port /dev/ttyUSB0");
      options.port = *port;
    } else if (is_option(word, kDisplayOption)) {
      const std::optional<std::string> display = option_value(args, i, kDisplayOption);
      if (!display || (*display != "terminal" && *display != "window")) {
        return usage_error("option --display takes terminal or window");
      }
      options.display = *display;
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
