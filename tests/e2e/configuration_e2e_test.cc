// pelm.conf and PELM_PORT as a user sets them up: the port named once and
// used by every run, the command line over both, a wrong line that stops
// the run with its file and line, and pelm ports marking the port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/pelm_in_terminal.h"
#include "support/program_run.h"
#include "support/sensor_program.h"

namespace pelm::testing {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class ConfigurationEndToEnd : public PelmInTerminal {
 protected:
  void SetUp() override {
    PelmInTerminal::SetUp();
    fs::create_directories(dir_ / "config" / "pelm");
  }
  void configure(const std::string& text) const { std::ofstream(dir_ / "config" / "pelm" / "pelm.conf") << text; }
  // The user's configuration in the test's folder, the test's own HOME
  // kept out of it.
  Environment environment(const std::string& pelm_port = "") const {
    return {{"XDG_CONFIG_HOME", (dir_ / "config").string()}, {"PELM_PORT", pelm_port}};
  }
  ProgramRun pelm(const std::vector<std::string>& args, const std::string& pelm_port = "") const {
    return run_program("pelm", args, dir_.string(), environment(pelm_port));
  }
};

TEST_F(ConfigurationEndToEnd, ThePortIsNamedOnceAndTheCommandLineWins) {
  SensorProgram sensor({"--fast"});
  const std::string device = sensor.first_line();
  configure("# the sensor at the bench\nport = " + device + "\ntimeout = 3\n");
  ProgramRun run = pelm({"scan"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 160);

  // PELM_PORT over the file, the command line over both.
  configure("port = /dev/pelm-no-such-port\n");
  run = pelm({"scan"}, device);
  EXPECT_EQ(run.status, 0) << run.err;
  run = pelm({"scan", "--port", "/dev/pelm-other-port"}, device);
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(contains(run.err, "cannot open /dev/pelm-other-port")) << run.err;
  // A configured port is no second source beside --simulate.
  run = pelm({"scan", "--simulate"});
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(ConfigurationEndToEnd, AWrongLineStopsTheRunNamingTheFileAndTheLine) {
  const std::string file = (dir_ / "config" / "pelm" / "pelm.conf").string();
  configure("port = /dev/ttyUSB0\nprot = /dev/ttyUSB1\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", "--simulate"}, {"ports"}, {"--simulate"}}) {
    const ProgramRun run = pelm(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pelm: " + file + " line 2: unknown key 'prot' (the keys are port, timeout, log, graphics, "
                       "display, calibration, mqtt, group, mqtt_ca, mqtt_cert, mqtt_key, station, pad)\n");
  }
  // Help still answers.
  EXPECT_EQ(pelm({"--help"}).status, 0);
  configure("");
  EXPECT_EQ(pelm({"scan", "--simulate"}, "ttyUSB0").err,
            "pelm: PELM_PORT: port needs a device's absolute name, as in port = /dev/ttyUSB0, not 'ttyUSB0'\n");
}

TEST_F(ConfigurationEndToEnd, PortsPrintsAHeaderAndSaysWhereTheConfiguredPortIsNot) {
  configure("port = /dev/pelm-no-such-port\n");
  const ProgramRun run = pelm({"ports"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "DEVICE  BY-ID  DRIVER  VENDOR:PRODUCT  MANUFACTURER  PRODUCT  SERIAL  CONFIGURED");
  EXPECT_FALSE(contains(run.out, "  yes\n")) << run.out;
  EXPECT_TRUE(run.err == "pelm: no serial ports found\n" ||
              run.err == "pelm: the configured port /dev/pelm-no-such-port is not one of them\n")
      << run.err;
}

// The interactive program starts on the configured port, in a terminal.
TEST_F(ConfigurationEndToEnd, TheInteractiveProgramTakesTheConfiguredPort) {
  SensorProgram sensor({"--fast"});
  configure("port = " + sensor.first_line() + "\n");
  TmuxSession::Setup setup;
  setup.env = environment();
  start({}, setup);
  ASSERT_TRUE(pelm_->wait_for("INITIALIZATION COMPLETED", kGenerous)) << pelm_->capture();
  pelm_->type(" ");
  ASSERT_TRUE(pelm_->wait_for("choice?")) << pelm_->capture();
  end_program();
}

}  // namespace
}  // namespace pelm::testing
