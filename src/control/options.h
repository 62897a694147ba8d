#pragma once

#include <string>
#include <string_view>

namespace pelm {

// The options of the interactive program, as its command line gives them;
// a command takes the sensor's among them.
struct Options {
  std::string port = "/dev/ttyS0";  // the serial device that plays COM1
  bool simulate = false;            // the built-in sensor instead of a port
  std::string log_file;             // --log FILE: one line per event; empty for none
  double timeout_seconds = 5.0;     // --timeout: a reply that stops this long is error 24; 0 never
  std::string graphics = "auto";    // --graphics auto|sixel|kitty|braille
  std::string display = "terminal"; // --display terminal|window
  std::string calibration;          // pelm.conf's calibration: --calibration where none is given
  // pelm.conf's plant link, where the line gives none: the broker, the
  // Sparkplug group, the certificates for mqtts, the station's name and
  // the pad's where no calibration names it.
  std::string mqtt;
  std::string group = "pelm";
  std::string mqtt_ca, mqtt_cert, mqtt_key;
  std::string station;
  std::string pad;
  bool operator==(const Options&) const = default;
};

// The program ends before it starts: --help, --version or a wrong command
// line. main prints the texts and exits with the status.
struct EarlyExit {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

inline constexpr int kUsageError = 2;

// The values --graphics and --display take, and pelm.conf's keys of those names.
inline constexpr std::string_view kGraphicsKinds[] = {"auto", "sixel", "kitty", "braille"};
inline constexpr std::string_view kDisplayKinds[] = {"terminal", "window"};

}  // namespace pelm
