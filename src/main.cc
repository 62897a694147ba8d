// pelm: the program's entry. It reads the command line, builds the machine
// the program or a command runs on (terminal, serial port, files, clock)
// and hands it over; everything else lives in the layers.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "common/outside_text.h"
#include "sensor/program.h"
#include "control/command_line_parser.h"
#include "control/command_steps.h"
#include "control/commands.h"
#include "control/error_trap.h"
#include "control/functions.h"
#include "control/live.h"
#include "control/record.h"
#include "control/startup.h"
#include "screen/console.h"
#include "services/event_log.h"
#include "system/exit_cleanup.h"
#include "files/file_event_log.h"
#include "screen/graphics.h"
#include "screen/offscreen_device.h"
#include "picture/png_file.h"
#include "picture/png_snapshots.h"
#include "system/poll_input_wait.h"
#include "files/posix_file_system.h"
#include "serial/posix_serial_port.h"
#include "system/real_clock.h"
#include "picture/screen_renderer.h"
#include "serial/serial_ports.h"
#include "system/signal_watch.h"
#include "terminal/check.h"
#include "terminal/device.h"
#include "system/system_wall_clock.h"
#include "window/display.h"
#include "sensor/level_colors.h"
#include "sensor/sensor_link.h"
#include "sim/child_sensor.h"
#include "storage/recording.h"

namespace {

// The longest wait --timeout can ask for; far beyond any reply.
constexpr double kLongestTimeoutSeconds = 1e6;

std::chrono::milliseconds reply_timeout(double seconds) {
  const double ms = std::ceil(std::min(seconds, kLongestTimeoutSeconds) * 1000.0);
  return std::chrono::milliseconds(static_cast<long long>(ms));
}

// The terminal by default; the desktop window where asked for.
std::unique_ptr<pelm::ConsoleDevice> make_device(const pelm::Options& options, pelm::SignalWatch& signals,
                                                 pelm::ExitCleanup& cleanup) {
  if (options.display == "window") return pelm::make_window_device(signals);
  // The terminal is asked what pictures it shows before curses takes it.
  const pelm::PictureSetup pictures = pelm::ask_picture_setup(options.graphics, signals);
  auto terminal = std::make_unique<pelm::TerminalDevice>(signals, &cleanup, pelm::level_shades_by_color());
  terminal->show_pictures(pictures);
  return terminal;
}

// The sensor's device: the one named, or a simulated sensor forked now.
std::string sensor_device(bool simulate, const std::string& named, std::optional<pelm::sim::ChildSensor>& simulated) {
  if (!simulate) return named;
  simulated.emplace(pelm::sim::start_child({}));
  return simulated->device();
}

// What every path runs on. The simulated sensor is forked first, before
// signals are blocked and the terminal is touched; then everything an end
// must put back is registered with the clean-up while it is held, so that
// the signal thread can put it back itself should the main thread be stuck
// when an end signal comes.
struct Machine {
  Machine(bool simulate, const std::string& named_device) : device(sensor_device(simulate, named_device, simulated)) {}

  std::optional<pelm::sim::ChildSensor> simulated;
  std::string device;
  pelm::ExitCleanup cleanup;
  pelm::SignalWatch signals{cleanup};
  pelm::RealClock clock{signals};
  pelm::PosixSerialPort port{signals, &cleanup};
  pelm::PosixFileSystem files{".", &cleanup};
};

// The --log file where one is named, else no log; `on_failure` is told
// once should the file fail.
class ChosenLog {
 public:
  ChosenLog(const std::string& path, std::function<void(std::string_view)> on_failure) {
    if (!path.empty()) file_.emplace(path, std::move(on_failure));
  }
  pelm::EventLog& log() { return file_ ? static_cast<pelm::EventLog&>(*file_) : pelm::no_event_log(); }

 private:
  std::optional<pelm::FileEventLog> file_;
};

int run_interactive(const pelm::Options& options) {
  using namespace pelm;
  Machine machine(options.simulate, options.port);
  Screen screen;
  Graphics graphics(screen);
  ProgramState state;

  SystemWallClock wall_clock;
  PngSnapshots snapshots(wall_clock, machine.files);  // F12: pictures in the working folder
  const std::unique_ptr<ConsoleDevice> display = make_device(options, machine.signals, machine.cleanup);
  Console console(screen, *display, &snapshots);
  const auto tell = [&console](std::string_view text) { console.show_message(text); };
  // A failing log is told beside whatever the message line says already.
  const auto tell_log_failure = [&console](std::string_view text) {
    const std::string& shown = console.screen().message;
    console.show_message(shown.empty() ? std::string(text) : shown + " " + std::string(text));
  };
  ChosenLog chosen_log(options.log_file, tell_log_failure);
  EventLog& log = chosen_log.log();
  SensorLink sensor(machine.port, machine.device,
                    {.reply_timeout = reply_timeout(options.timeout_seconds), .tell = tell, .log = log});
  ErrorTrap trap(console, machine.clock, [&sensor] { sensor.close(); }, log);
  Program program{state, console, graphics, sensor, machine.files, trap, log};
  run_program(program, program_menu());
  return 0;
}

// Prints what the command left; a failure to hand over standard output is
// a file error of its own.
int finish(const pelm::CommandOutput& output) {
  const std::string err = pelm::escape_controls_keeping_lines(output.err);
  std::fwrite(err.data(), 1, err.size(), stderr);
  const bool written = std::fwrite(output.out.data(), 1, output.out.size(), stdout) == output.out.size();
  if (std::fflush(stdout) != 0 || !written) {
    std::fprintf(stderr, "pelm: standard output: %s\n", std::strerror(errno));
    return pelm::kStatusFailed;
  }
  return output.status;
}

// A command runs on the same machine as the program, less the terminal: the
// trap's reports land on a screen nobody sees, and the command prints the
// failure instead.
int run_script(const pelm::CommandRequest& request) {
  using namespace pelm;
  Machine machine(request.options.simulate && needs_sensor(request), request.options.port);
  // A command has no message line: a log that fails says so on standard error.
  ChosenLog chosen_log(request.options.log_file, [](std::string_view text) {
    std::fprintf(stderr, "pelm: %s\n", pelm::escape_controls(text).c_str());
  });
  EventLog& log = chosen_log.log();
  SensorLink sensor(machine.port, machine.device,
                    {.reply_timeout = reply_timeout(request.options.timeout_seconds), .tell = {}, .log = log});
  Screen unseen;
  OffscreenDevice nobody;
  Console console(unseen, nobody);
  ErrorTrap trap(console, machine.clock, [&sensor] { sensor.close(); }, log);
  CommandSteps steps(trap);
  CommandMachine command_machine{
      machine.files, sensor, steps,
      [&machine](const Screen& screen, const std::string& path) {
        write_png_file(machine.files, path, render_screen(screen, load_console_fonts()));
      },
      [] { return list_serial_ports(); }};
  return finish(run_command(request, command_machine));
}

// The live view on the program's machine, with one wait on the keys and
// the line together.
int run_live_view(const pelm::LiveOptions& options) {
  using namespace pelm;
  // A replay reads no sensor.
  const bool replay = !options.replay.empty();
  Machine machine(!replay && options.source.simulate, replay ? "" : options.source.port);
  Screen screen;
  Graphics graphics(screen);
  ProgramState state;
  std::string failure;
  int status = 0;
  {
    TerminalDevice terminal(machine.signals, &machine.cleanup, level_shades_by_color());
    Console console(screen, terminal);
    ChosenLog chosen_log(options.source.log_file, [&console](std::string_view text) { console.show_message(text); });
    EventLog& log = chosen_log.log();
    // The view tells its own waits and failures on the message line.
    SensorLink sensor(machine.port, machine.device,
                      {.reply_timeout = reply_timeout(options.source.timeout_seconds), .tell = {}, .log = log});
    ErrorTrap trap(console, machine.clock, [&sensor] { sensor.close(); }, log);
    Program program{state, console, graphics, sensor, machine.files, trap, log};
    PollInputWait waits(machine.signals, &terminal, machine.port);
    SystemWallClock wall;
    try {
      status = run_live(options, program, waits, wall);
    } catch (const Error& error) {
      failure = error.message();
    } catch (const RecordingError& error) {
      failure = options.replay + ": " + error.what();
    }
  }
  // Said once the terminal is given back.
  if (failure.empty()) return status;
  std::fprintf(stderr, "pelm live: %s\n", escape_controls(failure).c_str());
  return kStatusFailed;
}

// A recording needs no terminal: it tells how it ended on standard error.
int run_recording(const pelm::RecordOptions& options) {
  using namespace pelm;
  Machine machine(options.source.simulate, options.source.port);
  const auto say = [](std::string_view line) {
    std::fprintf(stderr, "pelm record: %s\n", escape_controls(line).c_str());
  };
  ChosenLog chosen_log(options.source.log_file, say);
  EventLog& log = chosen_log.log();
  SensorLink sensor(machine.port, machine.device,
                    {.reply_timeout = reply_timeout(options.source.timeout_seconds), .tell = {}, .log = log});
  PollInputWait waits(machine.signals, nullptr, machine.port);
  SystemWallClock wall;
  return run_record(options, sensor, machine.files, waits, wall, say);
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit must show as a full disk (61) on a save, not kill the
  // program.
  std::signal(SIGXFSZ, SIG_IGN);
  const pelm::CommandLine command_line = pelm::parse_command_line(argc, argv);
  if (const auto* early = std::get_if<pelm::EarlyExit>(&command_line)) {
    std::fputs(early->out.c_str(), stdout);
    std::fputs(pelm::escape_controls_keeping_lines(early->err).c_str(), stderr);
    return early->status;
  }
  const auto* request = std::get_if<pelm::CommandRequest>(&command_line);
  const auto* record = std::get_if<pelm::RecordOptions>(&command_line);
  // A terminal that cannot be driven is refused before anything is drawn;
  // a command or a recording needs none, and a window needs no terminal at all.
  const auto* options = std::get_if<pelm::Options>(&command_line);
  const bool in_window = options != nullptr && options->display == "window";
  if (request == nullptr && record == nullptr && !in_window) {
    if (const std::optional<std::string> refusal = pelm::terminal_refusal()) {
      std::fprintf(stderr, "pelm: %s\n", refusal->c_str());
      return pelm::kUsageError;
    }
  }
  try {
    if (request != nullptr) return run_script(*request);
    if (record != nullptr) return run_recording(*record);
    if (const auto* live = std::get_if<pelm::LiveOptions>(&command_line)) return run_live_view(*live);
    return run_interactive(std::get<pelm::Options>(command_line));
  } catch (const pelm::Terminated& t) {
    return 128 + t.signal;
  } catch (const pelm::WindowUnavailable& e) {
    std::fprintf(stderr, "pelm: %s\n", pelm::escape_controls(e.what()).c_str());
    return pelm::kNoWindowStatus;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelm: %s\n", pelm::escape_controls(e.what()).c_str());
    return request != nullptr || record != nullptr ? pelm::kStatusFailed : 1;
  }
}
