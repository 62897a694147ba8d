// pelm: the program's entry. It reads the command line, builds the machine
// the program runs on (terminal, serial port, files, clock) and hands it to
// the program; everything else lives in the core library.

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "common/program.h"
#include "control/error_trap.h"
#include "control/functions.h"
#include "control/startup.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/exit_cleanup.h"
#include "platform/graphics.h"
#include "platform/posix_file_system.h"
#include "platform/posix_serial_port.h"
#include "platform/real_clock.h"
#include "platform/signal_watch.h"
#include "platform/terminal_device.h"
#include "sensor/sensor_link.h"
#include "sim/child_sensor.h"

namespace {

int run(const pelm::Options& options) {
  using namespace pelm;
  // The simulated sensor is forked before signals are blocked and before the
  // terminal is touched.
  std::optional<sim::ChildSensor> simulated;
  std::string device = options.port;
  if (options.simulate) {
    simulated.emplace(sim::start_child({}));
    device = simulated->device();
  }

  // Everything an end must put back is registered here while it is held, so
  // that the signal thread can put it back itself should the main thread be
  // stuck when an end signal comes.
  ExitCleanup cleanup;
  SignalWatch signals(cleanup);
  RealClock clock(signals);
  PosixSerialPort port(signals, &cleanup);
  SensorLink sensor(port, device);
  PosixFileSystem files(".", &cleanup);
  Screen screen;
  Graphics graphics(screen);
  ProgramState state;

  TerminalDevice terminal(signals, &cleanup);
  Console console(screen, terminal);
  ErrorTrap trap(console, clock, [&sensor] { sensor.close(); });
  Program program{state, console, graphics, sensor, files, trap};
  run_program(program, program_menu());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit must show as a full disk (61) on a save, not kill the
  // program.
  std::signal(SIGXFSZ, SIG_IGN);
  const pelm::CommandLine command_line = pelm::parse_command_line(argc, argv);
  if (const auto* early = std::get_if<pelm::EarlyExit>(&command_line)) {
    std::fputs(early->out.c_str(), stdout);
    std::fputs(early->err.c_str(), stderr);
    return early->status;
  }
  try {
    return run(std::get<pelm::Options>(command_line));
  } catch (const pelm::Terminated& t) {
    return 128 + t.signal;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelm: %s\n", e.what());
    return 1;
  }
}
