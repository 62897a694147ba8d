// pelm: the program's entry. It reads the command line, builds the machine
// the program or a command runs on (terminal, serial port, files, clock)
// and hands it over; everything else lives in the layers.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <unistd.h>

#include "common/outside_text.h"
#include "sensor/program.h"
#include "commands/command_line_parser.h"
#include "commands/command.h"
#include "commands/configuration.h"
#include "control/error_trap.h"
#include "control/program_menu.h"
#include "commands/session.h"
#include "control/startup.h"
#include "screen/console.h"
#include "services/event_log.h"
#include "system/exit_cleanup.h"
#include "files/descriptor_lines.h"
#include "files/file_event_log.h"
#include "screen/graphics.h"
#include "picture/png_file.h"
#include "picture/png_snapshots.h"
#include "system/poll_input_wait.h"
#include "files/posix_file_system.h"
#include "serial/posix_serial_port.h"
#include "system/real_clock.h"
#include "picture/screen_renderer.h"
#include "serial/serial_ports.h"
#include "system/host_name.h"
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

// A failing log says so beside whatever the message line says already.
std::function<void(std::string_view)> tell_beside(pelm::Console& console) {
  return [&console](std::string_view text) {
    const std::string& shown = console.screen().message;
    console.show_message(shown.empty() ? std::string(text) : shown + " " + std::string(text));
  };
}

void log_failure_on_stderr(std::string_view text) {
  std::fprintf(stderr, "pelm: %s\n", pelm::escape_controls(text).c_str());
}

// The screen of a run that draws: the model, the device that shows it, F12
// pictures in the working folder, and the menu's state.
struct Display {
  Display(std::unique_ptr<pelm::ConsoleDevice> shown, pelm::FileSystem& file_system)
      : files(file_system), device(std::move(shown)) {}

  pelm::FileSystem& files;
  pelm::Screen screen;
  pelm::Graphics graphics{screen};
  pelm::ProgramState state;
  pelm::SystemWallClock wall_clock;
  pelm::PngSnapshots snapshots{wall_clock, files};
  std::unique_ptr<pelm::ConsoleDevice> device;
  pelm::Console console{screen, *device, &snapshots};
};

using DeviceMaker = std::function<std::unique_ptr<pelm::ConsoleDevice>(Machine&)>;

// The wait of a command's loop where the screen is the window: the window
// waits for its keys, the sensor line and the deadline itself.
class DeviceInputWait final : public pelm::InputWait {
 public:
  DeviceInputWait(pelm::ConsoleDevice& device, const pelm::Screen& screen, const pelm::PolledLine& line)
      : device_(device), screen_(screen), line_(line) {}
  Time now() override { return std::chrono::steady_clock::now(); }
  void wait_any(std::optional<Time> deadline, Watch watch) override {
    device_.wait_input(screen_, deadline, watch == Watch::kKeysAndLine ? line_.descriptor() : -1);
  }

 private:
  pelm::ConsoleDevice& device_;
  const pelm::Screen& screen_;
  const pelm::PolledLine& line_;
};

// Everything a run works with, built in one place from what it needs, in
// the order the machine needs it: on the machine (the simulated sensor forked
// first), the display where the run draws, the log, the sensor link and the
// trap, which reports on the screen where there is one and else keeps the
// error for the command to print.
struct Wiring {
  Wiring(Machine& built, const pelm::Options& source, const DeviceMaker& make_device, bool link_tells)
      : machine(built),
        display(make_device ? std::make_unique<Display>(make_device(machine), machine.files) : nullptr),
        chosen_log(source.log_file, display ? tell_beside(display->console) : log_failure_on_stderr),
        sensor(machine.port, machine.device,
               {.reply_timeout = reply_timeout(source.timeout_seconds),
                .tell = link_tells && display ? tell_on(display->console) : nullptr,
                .log = chosen_log.log()}),
        reports(display ? std::unique_ptr<pelm::ErrorReporter>(std::make_unique<pelm::ScreenReports>(display->console))
                        : std::make_unique<pelm::QuietReports>()),
        trap(*reports, machine.clock, [this] { sensor.close(); }, chosen_log.log()) {
    if (display) {
      program.emplace(pelm::Program{display->state, display->console, display->graphics, sensor, machine.files, trap,
                                    chosen_log.log()});
    }
  }

  static std::function<void(std::string_view)> tell_on(pelm::Console& console) {
    return [&console](std::string_view text) { console.show_message(text); };
  }
  // The keys the waits watch: the terminal's, where the run has one.
  const pelm::PolledKeys* keys() const {
    return display ? dynamic_cast<const pelm::PolledKeys*>(display->device.get()) : nullptr;
  }

  Machine& machine;
  std::unique_ptr<Display> display;
  ChosenLog chosen_log;
  pelm::SensorLink sensor;
  std::unique_ptr<pelm::ErrorReporter> reports;
  pelm::ErrorTrap trap;
  std::optional<pelm::Program> program;
};

int run_interactive(const pelm::Options& options) {
  Machine machine(options.simulate, options.port);
  Wiring wiring(machine, options,
                [&options](Machine& on) { return make_device(options, on.signals, on.cleanup); }, true);
  pelm::run_program(*wiring.program, pelm::program_menu());
  return 0;
}

// Prints what the command left; a failure to hand over standard output is
// a file error of its own.
int finish(const pelm::CommandOutput& output) {
  // What a command says may quote a name it was given or a file's content.
  const std::string err = pelm::escape_controls_keeping_lines(output.err);
  std::fwrite(err.data(), 1, err.size(), stderr);
  const bool written = std::fwrite(output.out.data(), 1, output.out.size(), stdout) == output.out.size();
  if (std::fflush(stdout) != 0 || !written) {
    std::fprintf(stderr, "pelm: standard output: %s\n", std::strerror(errno));
    return pelm::kStatusFailed;
  }
  return output.status;
}

// A command runs on the program's machine as its needs ask: a terminal only
// for one that draws (the view tells its own waits and failures on the
// message line), and one wait on the keys and the line together. What it
// prints is printed once the terminal is given back.
int run_chosen(pelm::Command& command) {
  using namespace pelm;
  const CommandNeeds needs = command.needs();
  DeviceMaker terminal;
  if (needs.terminal && needs.window) {
    terminal = [](Machine& machine) { return make_window_device(machine.signals); };
  } else if (needs.terminal) {
    terminal = [](Machine& machine) -> std::unique_ptr<ConsoleDevice> {
      return std::make_unique<TerminalDevice>(machine.signals, &machine.cleanup, level_shades_by_color());
    };
  }
  CommandOutput output;
  {
    Machine machine(needs.sensor && needs.source.simulate, needs.source.port);
    if (std::optional<CommandOutput> ended = command.prepare(machine.files)) return finish(*ended);
    Wiring wiring(machine, needs.source, terminal, false);
    PollInputWait polled(wiring.machine.signals, wiring.keys(), wiring.machine.port);
    std::optional<DeviceInputWait> in_window;
    if (wiring.display && wiring.display->device->waits_for_input()) {
      in_window.emplace(*wiring.display->device, wiring.display->screen, wiring.machine.port);
    }
    InputWait& waits = in_window ? static_cast<InputWait&>(*in_window) : polled;
    SystemWallClock wall;
    DescriptorLines standard_output(STDOUT_FILENO, "standard output");
    Session session{
        .files = wiring.machine.files,
        .sensor = wiring.sensor,
        .trap = wiring.trap,
        .log = wiring.chosen_log.log(),
        .wall = wall,
        .waits = waits,
        .pictures =
            [&machine](const Screen& screen, const std::string& path) {
              write_png_file(machine.files, path, render_screen(screen, load_console_fonts()));
            },
        .picture_bytes =
            [](const Screen& screen) {
              const std::vector<std::uint8_t> png = encode_png(render_screen(screen, load_console_fonts()));
              return std::string(png.begin(), png.end());
            },
        .ports = [] { return list_serial_ports(); },
        .write_file =
            [&machine](const std::string& path, std::span<const std::uint8_t> bytes) {
              const std::unique_ptr<OutputFile> file = machine.files.create_replacing(path);
              file->write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
              file->commit();
            },
        .host = host_name(),
        .say = [](std::string_view line) { std::fprintf(stderr, "%s\n", escape_controls(line).c_str()); },
        .print = needs.terminal ? std::function<void(std::string_view)>()
                                : [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); },
        .standard_output = standard_output,
        .program = wiring.program ? &*wiring.program : nullptr,
        .out = {},
        .err = {},
        .end_fd = wiring.machine.signals.end_fd(),
    };
    output = run_on(command, session);
  }
  return finish(output);
}

// A run that draws reads its keys from standard input and draws on standard
// output, so both must be the terminal: drawn into a file or a pipe, the
// screen would be escapes that nobody sees. `who` is what draws, `instead`
// what runs without a terminal.
std::optional<std::string> no_terminal_refusal(const std::string& who, const std::string& instead) {
  const bool keys = ::isatty(STDIN_FILENO) == 1;
  const bool screen = ::isatty(STDOUT_FILENO) == 1;
  if (keys && screen) return std::nullopt;
  const std::string missing = !keys && !screen ? "neither standard input nor standard output is a terminal"
                              : !keys          ? "standard input is not a terminal"
                                               : "standard output is not a terminal";
  return missing + ": " + who + " reads its keys and draws its screen there (" + instead + ")";
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The configuration files and PELM_PORT, read before anything else; a
// file passed over is told on standard error.
pelm::Options configured_defaults() {
  pelm::PosixFileSystem files;
  const pelm::Configured configured = pelm::configured_options(
      files, {.places = {.xdg_config_home = environment("XDG_CONFIG_HOME"), .home = environment("HOME")},
              .pelm_port = environment("PELM_PORT")});
  for (const std::string& note : configured.notes) {
    std::fprintf(stderr, "pelm: %s\n", pelm::escape_controls(note).c_str());
  }
  return configured.options;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit must show as a full disk (61) on a save, not kill the
  // program.
  std::signal(SIGXFSZ, SIG_IGN);
  // A configuration that cannot be used stops every run but one that ends
  // before it starts: --help, --version and a wrong line still answer.
  std::optional<std::string> config_problem;
  pelm::Options defaults;
  try {
    defaults = configured_defaults();
  } catch (const pelm::ConfigError& problem) {
    config_problem = problem.what();
  }
  const pelm::CommandLine command_line = pelm::parse_command_line(argc, argv, defaults);
  if (const auto* early = std::get_if<pelm::EarlyExit>(&command_line)) {
    std::fputs(early->out.c_str(), stdout);
    std::fputs(pelm::escape_controls_keeping_lines(early->err).c_str(), stderr);
    return early->status;
  }
  if (config_problem) {
    std::fprintf(stderr, "pelm: %s\n", pelm::escape_controls(*config_problem).c_str());
    return pelm::kUsageError;
  }
  const auto* chosen = std::get_if<pelm::ChosenCommand>(&command_line);
  const auto* options = std::get_if<pelm::Options>(&command_line);
  // A terminal that cannot be driven, or none at all, is refused before
  // anything is drawn; a command that does not draw needs none, and a window
  // needs no terminal.
  const bool draws_on_terminal = chosen != nullptr
                                     ? chosen->command->needs().terminal && !chosen->command->needs().window
                                     : options->display != "window";
  if (draws_on_terminal) {
    std::optional<std::string> refusal =
        chosen != nullptr ? no_terminal_refusal("pelm " + std::string(chosen->row->name),
                                                "pelm record takes frames without one")
                          : no_terminal_refusal("the interactive program",
                                                "the commands of pelm --help run without one");
    if (!refusal) refusal = pelm::terminal_refusal();
    if (refusal) {
      std::fprintf(stderr, "pelm: %s\n", refusal->c_str());
      return pelm::kUsageError;
    }
  }
  try {
    if (chosen != nullptr) return run_chosen(*chosen->command);
    return run_interactive(*options);
  } catch (const pelm::Terminated& t) {
    return 128 + t.signal;
  } catch (const pelm::WindowUnavailable& e) {
    std::fprintf(stderr, "pelm: %s\n", pelm::escape_controls(e.what()).c_str());
    return pelm::kNoWindowStatus;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelm: %s\n", pelm::escape_controls(e.what()).c_str());
    return chosen != nullptr ? pelm::kStatusFailed : 1;
  }
}
