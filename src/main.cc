// pelm: the program's entry. It reads the command line, builds the machine
// the program runs on (terminal, serial port, files, clock) and hands it to
// the program; everything else lives in the core library.

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/program.h"
#include "control/error_trap.h"
#include "control/functions.h"
#include "control/live.h"
#include "control/live_command_line.h"
#include "control/record.h"
#include "control/startup.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/exit_cleanup.h"
#include "platform/graphics.h"
#include "platform/poll_input_wait.h"
#include "platform/posix_file_system.h"
#include "platform/posix_serial_port.h"
#include "platform/real_clock.h"
#include "platform/signal_watch.h"
#include "platform/terminal_device.h"
#include "platform/wall_clock.h"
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

// The sensor's device: the one named, or a simulated sensor forked now,
// before signals are blocked and the terminal is touched.
std::string sensor_device(const std::string& port, bool simulate, std::optional<pelm::sim::ChildSensor>& simulated) {
  if (!simulate) return port;
  simulated.emplace(pelm::sim::start_child({}));
  return simulated->device();
}

int run_live_command(const pelm::LiveOptions& options) {
  using namespace pelm;
  std::optional<sim::ChildSensor> simulated;
  const std::string device = options.replay.empty() ? sensor_device(options.port, options.simulate, simulated) : "";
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
  PollInputWait waits(signals, &terminal, port);
  SystemWallClock wall;
  return run_live(options, program, waits, wall);
}

int run_record_command(const pelm::RecordOptions& options) {
  using namespace pelm;
  std::optional<sim::ChildSensor> simulated;
  const std::string device = sensor_device(options.port, options.simulate, simulated);
  ExitCleanup cleanup;
  SignalWatch signals(cleanup);
  PosixSerialPort port(signals, &cleanup);
  SensorLink sensor(port, device);
  PosixFileSystem files(".", &cleanup);
  PollInputWait waits(signals, nullptr, port);
  SystemWallClock wall;
  const auto say = [](const std::string& line) { std::fprintf(stderr, "pelm record: %s\n", line.c_str()); };
  return run_record(options, sensor, files, waits, wall, say);
}

// `pelm live` and `pelm record`, until they join the other commands.
template <class Options>
int run_command(const std::variant<Options, pelm::EarlyExit>& parsed, int (*run)(const Options&)) {
  if (const auto* early = std::get_if<pelm::EarlyExit>(&parsed)) {
    std::fputs(early->out.c_str(), stdout);
    std::fputs(early->err.c_str(), stderr);
    return early->status;
  }
  return run(std::get<Options>(parsed));
}

int run_subcommand(const std::string& command, const std::vector<std::string>& args) {
  if (command == "live") return run_command(pelm::parse_live_command(args), run_live_command);
  return run_command(pelm::parse_record_command(args), run_record_command);
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit must show as a full disk (61) on a save, not kill the
  // program.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc > 1 && (std::string_view(argv[1]) == "live" || std::string_view(argv[1]) == "record")) {
    try {
      return run_subcommand(argv[1], std::vector<std::string>(argv + 2, argv + argc));
    } catch (const pelm::Terminated& t) {
      return 128 + t.signal;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pelm %s: %s\n", argv[1], e.what());
      return 1;
    }
  }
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
