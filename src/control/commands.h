#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control/options.h"
#include "serial/serial_ports.h"

namespace pelm {

class CommandSteps;
class FileSystem;
class SensorLink;
struct Screen;

// Exit statuses of the commands, for the scripts that call them.
inline constexpr int kStatusDone = 0;       // or: within tolerance
inline constexpr int kStatusNotWithin = 1;  // compare: not within tolerance
inline constexpr int kStatusUsage = kUsageError;
inline constexpr int kStatusFailed = 3;     // a device or file error

// One command as its command line asks for it.
struct CommandRequest {
  std::string name;                // "scan", "compare", ...
  std::vector<std::string> files;  // the frame files named, in order
  std::string output;              // -o: a path; "" or "-" for standard output
  float tolerance_percent = 0.0F;  // --tolerance, read as the menu reads it
  bool csv = false;
  bool json = false;
  Options options;  // the sensor's port or --simulate, and the run's --timeout and --log
  bool operator==(const CommandRequest&) const = default;
};

// What a command leaves behind: its exit status, and the text of standard
// output and standard error, printed only once the command is through.
struct CommandOutput {
  int status = kStatusDone;
  std::string out;
  std::string err;
};

// Draws a screen model as a picture file at `path` (the page of its mode);
// a failure raises pelm::Error with a message that names what failed.
using PictureWriter = std::function<void(const Screen& screen, const std::string& path)>;
using PortLister = std::function<std::vector<SerialPortInfo>()>;

// What the commands run on: the machine's services, without a terminal.
struct CommandMachine {
  FileSystem& files;
  SensorLink& sensor;  // not yet open
  CommandSteps& steps;
  PictureWriter pictures;
  PortLister ports;
};

inline constexpr std::string_view kCommonExitStatuses =
    "Exit status: 0 done, 2 bad usage, 3 a device or file error (one line on\n"
    "standard error names it).";

// One line of the command table: what the command line of the command may
// hold, its help, and the function that runs it.
struct CommandEntry {
  std::string_view name = {};
  std::string_view arguments = {};  // as the usage shows them after the name
  std::string_view summary = {};    // a line for `pelm --help`
  std::string_view details = {};    // the rest of `pelm NAME --help`
  std::string_view exit_statuses = kCommonExitStatuses;
  std::size_t min_files = 0, max_files = 0;
  std::string_view file_names = {};  // what the files are, for the help
  bool source = false;          // --port DEVICE or --simulate, --timeout, --log
  bool output = false;          // -o FILE
  bool output_needed = false;
  bool csv = false;
  bool json = false;
  bool tolerance = false;  // --tolerance PERCENT, then needed
  // Whether the command takes a frame from the sensor, for the files left out.
  bool (*scans)(const CommandRequest&) = nullptr;
  void (*run)(const CommandRequest&, CommandMachine&, CommandOutput&) = nullptr;
};

const std::vector<CommandEntry>& command_table();
const CommandEntry* find_command(std::string_view name);

// Whether `request` needs the sensor, so that a simulated one is started
// only then.
bool needs_sensor(const CommandRequest& request);

// Runs the command; a device or file error gives status 3 and one line on
// standard error that names the device or file and says what failed.
CommandOutput run_command(const CommandRequest& request, CommandMachine& machine);

}  // namespace pelm
