/*
 * Turns the program's arguments into either Options to run with or an EarlyExit that carries a
 * status, a text for stdout and a text for stderr. The argc/argv overload drops the program name
 * and passes the rest to the vector overload, which reads the words from left to right and stops
 * at the first one that ends the run. Nothing is printed here.
 */
#include "platform/command_line.h"

#include <optional>
#include <string_view>

namespace pelm {
namespace {

constexpr std::string_view kPortOption = "--port";

EarlyExit usage_error(const std::string& message) {
  return {kUsageError, "", "pelm: " + message + "\n\n" + usage_text()};
}

// The device of "--port DEVICE" or "--port=DEVICE"; `next` advances past a
// separate value. An empty value, or another option in its place, is none.
std::optional<std::string> port_value(const std::vector<std::string>& args, std::size_t& next) {
  const std::string& word = args[next];
  // The caller lets in only "--port" itself or "--port=...", so a longer word has its value after
  // the 6 letters and the sign: "--port=/dev/pts/7" gives "/dev/pts/7", and "--port=" gives an
  // empty string.
  if (word.size() > kPortOption.size()) return word.substr(kPortOption.size() + 1);
  if (next + 1 >= args.size() || args[next + 1].starts_with("--")) return std::nullopt;
  // Moves the caller's loop index onto the value; otherwise the loop would read the device again
  // as an unexpected argument.
  return args[++next];
}

}  // namespace

std::string usage_text() {
  return "usage: pelm [--port DEVICE] [--simulate]\n"
         "       pelm live [SOURCE] [options]      (pelm live --help)\n"
         "       pelm record [SOURCE] [-n N] -o FILE (pelm record --help)\n"
         "       pelm --help | --version\n"
         "\n"
         "Reads frames from a PELM tactile sensor on a serial line and shows them.\n"
         "\n"
         "  --port DEVICE  the serial device the sensor is attached to (default /dev/ttyS0)\n"
         "  --simulate     use the built-in simulated sensor instead of a serial device\n"
         "  --help         show this text and exit\n"
         "  --version      show the version and exit\n";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Returns at once, so a wrong word counts only if it stands before this one.
    if (word == "--help") return EarlyExit{0, usage_text(), ""};
    if (word == "--version") return EarlyExit{0, std::string("pelm ") + PELM_VERSION + "\n", ""};
    if (word == "--simulate") {
      options.simulate = true;
    } else if (word == kPortOption || word.starts_with("--port=")) {
      const std::optional<std::string> port = port_value(args, i);
      if (!port || port->empty()) return usage_error("option --port needs a device, as in --port /dev/ttyUSB0");
      options.port = *port;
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
