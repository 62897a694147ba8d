#include "commands/configuration.h"

#include <gtest/gtest.h>

#include "commands/command_line_parser.h"
#include "commands/frame_commands.h"
#include "fakes/fake_file_system.h"

namespace pelm {
namespace {

constexpr const char* kUserFile = "/home/ann/.config/pelm/pelm.conf";

Options configured(FakeFileSystem& files, const std::string& pelm_port = "") {
  const Configured result =
      configured_options(files, {.places = {.xdg_config_home = "", .home = "/home/ann"}, .pelm_port = pelm_port});
  EXPECT_TRUE(result.notes.empty());
  return result.options;
}

std::string problem_of(FakeFileSystem& files, const std::string& pelm_port = "") {
  try {
    configured(files, pelm_port);
  } catch (const ConfigError& error) {
    return error.what();
  }
  return "(configured)";
}

TEST(Configuration, EachKeySetsItsDefaultAndTheUsersFileGoesOverTheSystems) {
  FakeFileSystem files;
  EXPECT_EQ(configured(files), Options{});
  files.files["/etc/pelm.conf"] = "port = /dev/ttyUSB0\ntimeout = 2.5\ngraphics = braille\n";
  files.files[kUserFile] =
      "port = /dev/serial/by-id/usb-FTDI-port0\nlog = /var/log/pelm.log\ndisplay = window\ncalibration = /home/ann/pad.json\n"
      "mqtt = mqtts://broker.plant:8883\ngroup = press-shop\nmqtt_ca = /etc/pelm/ca.pem\n"
      "mqtt_cert = /etc/pelm/st.pem\nmqtt_key = /etc/pelm/st.key\nstation = line-3\npad = left\n";
  Options expected;
  expected.port = "/dev/serial/by-id/usb-FTDI-port0";
  expected.timeout_seconds = 2.5;
  expected.graphics = "braille";
  expected.log_file = "/var/log/pelm.log";
  expected.display = "window";
  expected.calibration = "/home/ann/pad.json";
  expected.mqtt = "mqtts://broker.plant:8883";
  expected.group = "press-shop";
  expected.mqtt_ca = "/etc/pelm/ca.pem";
  expected.mqtt_cert = "/etc/pelm/st.pem";
  expected.mqtt_key = "/etc/pelm/st.key";
  expected.station = "line-3";
  expected.pad = "left";
  EXPECT_EQ(configured(files), expected);
  // PELM_PORT goes over both.
  expected.port = "/dev/ttyACM1";
  EXPECT_EQ(configured(files, "/dev/ttyACM1"), expected);
}

TEST(Configuration, AWrongValueOfEachKeyNamesTheFileAndTheLine) {
  const struct {
    std::string line;
    std::string problem;
  } cases[] = {
      {"port = ttyUSB0", "port needs a device's absolute name, as in port = /dev/ttyUSB0, not 'ttyUSB0'"},
      {"timeout = -1", "timeout needs a number of seconds, 0 or more, not '-1'"},
      {"timeout = 5s", "timeout needs a number of seconds, 0 or more, not '5s'"},
      {"graphics = vga", "graphics needs one of auto, sixel, kitty, braille, not 'vga'"},
      {"display = x11", "display needs one of terminal, window, not 'x11'"},
      {"log =", "log needs a file name, not ''"},
      {"calibration = pad.json",
       "calibration needs a calibration file's absolute name, as in calibration = /home/me/pad.json, not 'pad.json'"},
      {"mqtt = mqtt://ann:secret@broker", "mqtt needs a broker URL without a login, as in mqtt = "
                                          "mqtts://broker.plant:8883, not 'mqtt://ann:secret@broker'"},
      {"mqtt = broker:1883", "mqtt needs a broker URL without a login, as in mqtt = mqtts://broker.plant:8883, not "
                             "'broker:1883'"},
      {"group = a/b", "group needs a Sparkplug group id: up to 64 printable characters, no spaces, /, + or #, not 'a/b'"},
      {"mqtt_key = st.key", "mqtt_key needs a file's absolute name, as in mqtt_key = /etc/pelm/station.key, not 'st.key'"},
      {"station = line 3",
       "station needs a station name: up to 64 printable characters, no spaces, /, + or #, not 'line 3'"},
      {"pad = left+right", "pad needs a pad name: up to 64 printable characters, no spaces, /, + or #, not 'left+right'"},
      {"simulate = yes", "unknown key 'simulate' (the keys are port, timeout, log, graphics, display, calibration, "
                         "mqtt, group, mqtt_ca, mqtt_cert, mqtt_key, station, pad)"},
  };
  for (const auto& c : cases) {
    FakeFileSystem files;
    files.files["/etc/pelm.conf"] = "# pelm\n" + c.line + "\n";
    EXPECT_EQ(problem_of(files), "/etc/pelm.conf line 2: " + c.problem);
  }
  FakeFileSystem none;
  EXPECT_EQ(problem_of(none, "ttyUSB0"),
            "PELM_PORT: port needs a device's absolute name, as in port = /dev/ttyUSB0, not 'ttyUSB0'");
}

// The command line goes over the configuration; the configured port is no
// second source beside --simulate.
TEST(Configuration, TheCommandLineWins) {
  Options defaults;
  defaults.port = "/dev/ttyUSB0";
  defaults.timeout_seconds = 2.0;
  defaults.graphics = "braille";
  Options interactive = std::get<Options>(parse_command_line({"--graphics", "sixel"}, defaults));
  EXPECT_EQ(interactive.port, "/dev/ttyUSB0");
  EXPECT_EQ(interactive.graphics, "sixel");
  interactive = std::get<Options>(parse_command_line({"--simulate"}, defaults));
  EXPECT_TRUE(interactive.simulate);

  const CommandLine scan = parse_command_line({"scan", "--port", "/dev/ttyS4", "--timeout", "9"}, defaults);
  const CommandRequest* request = frame_request(*std::get<ChosenCommand>(scan).command);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->options.port, "/dev/ttyS4");
  EXPECT_EQ(request->options.timeout_seconds, 9.0);
  const CommandLine edge = parse_command_line({"edge"}, defaults);
  EXPECT_EQ(frame_request(*std::get<ChosenCommand>(edge).command)->options, defaults);
}

}  // namespace
}  // namespace pelm
