#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "control/options.h"

namespace pelm {

class FileSystem;
struct CommandOutput;
struct Session;

// Exit statuses of the commands, for the scripts that call them.
inline constexpr int kStatusDone = 0;       // or: within tolerance, pass
inline constexpr int kStatusNotWithin = 1;  // compare: not within tolerance
inline constexpr int kStatusUsage = kUsageError;
inline constexpr int kStatusFailed = 3;     // a device or file error

// A wrong command line, in the words the usage error shows.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How a command's options reach the command line. The parser implements it
// over the option library, so that library is compiled in one place and a
// command says only what it takes.
class OptionBinder {
 public:
  // An option with a value; `needs` says what the value is, for the usage
  // error when it is left out. The last one given wins.
  virtual void value(const std::string& names, std::string& into, const std::string& type, const std::string& help,
                     const std::string& needs) = 0;
  // Every value of an option that may be given more than once, in order.
  virtual void values(const std::string& names, std::vector<std::string>& into, const std::string& type,
                      const std::string& help) = 0;
  virtual void flag(const std::string& names, bool& into, const std::string& help) = 0;
  // The words that are no option, in order; any number is taken, so that
  // one too many is told as such.
  virtual void arguments(const std::string& name, std::vector<std::string>& into, const std::string& help) = 0;
  // After the parse: whether the option named (its first name) was given.
  virtual bool given(const std::string& name) const = 0;
  // What holds where the line says nothing: the built-in values with the
  // configuration's over them.
  virtual const Options& defaults() const = 0;

 protected:
  ~OptionBinder() = default;
};

// The calibration file a command works under: its --calibration where the
// line gives one (`given`), else pelm.conf's; empty for none.
std::string chosen_calibration(const OptionBinder& options, const std::string& given);

// What a command needs of the machine, so that only that is set up: a
// simulated sensor is forked only for a command that scans, a terminal is
// taken only by one that draws on it.
struct CommandNeeds {
  bool sensor = false;
  bool terminal = false;  // it draws: on the terminal, or in the window where `window` says
  bool window = false;    // --display window: the desktop window instead of the terminal
  Options source;  // --port or --simulate, --timeout, --log
};

// One command of the command line: it binds its options, checks them once
// the line is parsed, says what it needs and runs on the session built for
// it, returning its exit status. A device or file error it raises as
// pelm::Error is status 3 with one line on standard error.
class Command {
 public:
  virtual ~Command() = default;
  virtual void bind(OptionBinder& options) = 0;
  // Raises UsageError for a wrong combination or value.
  virtual void check(const OptionBinder& options) = 0;
  virtual CommandNeeds needs() const = 0;
  // Before the machine is built and the terminal taken: a look at the files
  // the command was given, so that one it cannot use is told on a plain
  // standard error, not on a screen that goes away with it. An output
  // returned ends the command there, with its status and texts.
  virtual std::optional<CommandOutput> prepare(FileSystem& files);
  virtual int run(Session& session) = 0;
};

inline constexpr std::string_view kCommonExitStatuses =
    "Exit status: 0 done, 2 bad usage, 3 a device or file error (one line on\n"
    "standard error names it).";

// One line of the command table: the command's name, its help and how to
// make it.
struct CommandRow {
  std::string_view name;
  std::string_view arguments;  // as the usage shows them after the name
  std::string_view summary;    // a line for `pelm --help`
  std::string_view details;    // the rest of `pelm NAME --help`
  std::string_view exit_statuses = kCommonExitStatuses;
  bool takes_source = false;   // its usage explains SOURCE
  std::unique_ptr<Command> (*make)() = nullptr;
};

const std::vector<CommandRow>& command_table();

// What a command left: its exit status and the texts for standard output
// and standard error.
struct CommandOutput {
  int status = kStatusDone;
  std::string out;
  std::string err;
};

// Runs `command` on `session`: a device or file error (pelm::Error) gives
// status 3 and one line on standard error that names the device or file
// and says what failed, and nothing half-done on standard output.
CommandOutput run_on(Command& command, Session& session);

}  // namespace pelm
