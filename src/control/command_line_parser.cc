/*
 * Turns the words after the program name into one CommandLine: the interactive program's options,
 * a command's request, live or record options, or an early end with its text and status. Parser
 * binds the CLI11 options to plain strings, lets CLI11 sort the words into them, and only then
 * checks and converts them, so that most errors can be told in the program's own words. Problems
 * travel as exceptions up to parse, which answers with the message and the usage of the command
 * concerned. The strings and the noted command keep what was read, so a Parser serves one command
 * line.
 */
#include "control/command_line_parser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "common/number_parse.h"
#include "control/live_command_line.h"

namespace pelm {
namespace {

constexpr std::string_view kSourceNote = "SOURCE is --port DEVICE or --simulate.";

// A wrong command line, with the message that says what is wrong.
struct UsageProblem {
  std::string message;
};

// The words of the options that say where frames come from; read into
// Options once the command line is known to be whole.
struct SourceWords {
  std::string port, timeout, log;
  bool simulate = false;
};

struct InteractiveWords {
  SourceWords source;
  std::string graphics, display;
};

// What was read for one command. The entry pointer is also the command's identity: live and record
// are recognised by the address of their entry, so it must point at the original and not at a
// copy.
struct CommandWords {
  const CommandEntry* entry = nullptr;
  CLI::App* app = nullptr;
  SourceWords source;
  std::vector<std::string> files;
  std::string output, tolerance;
  bool csv = false, json = false;
  LiveWords live;
  RecordWords record;
};

// An option that takes a value. CLI11 takes its value only where one
// follows, so that a missing one can be told in the program's own words.
struct ValueOption {
  const CLI::Option* option;
  std::string name;  // the first of its names, as the usage shows it
  const std::string* value;
  std::string needs;
};

// The usage of one command, and what SOURCE stands for where it takes one.
std::string synopsis(const CommandEntry& entry) {
  // For scan this gives "usage: pelm scan [SOURCE] [-o FILE] [--csv | --json]" and the line about
  // SOURCE; for ports, which has no arguments and no source, just "usage: pelm ports".
  std::string usage = "usage: pelm " + std::string(entry.name);
  if (!entry.arguments.empty()) usage += " " + std::string(entry.arguments);
  usage += "\n";
  if (entry.source) usage += std::string(kSourceNote) + "\n";
  return usage;
}

std::string command_usage(const CommandEntry& entry) {
  return synopsis(entry) + "'pelm " + std::string(entry.name) + " --help' explains it.\n";
}

std::string commands_list() {
  std::string list;
  for (const CommandEntry* entry : every_command()) list += (list.empty() ? "" : ", ") + std::string(entry->name);
  return list;
}

// The help's usage line of each command is the one of the command table.
class HelpFormat : public CLI::Formatter {
 public:
  // The text is printed as it stands and so must bring its own line end. The key is the address of
  // the app, which is why one formatter can serve the program and its commands.
  void set_usage(const CLI::App* app, std::string usage) { usages_[app] = std::move(usage); }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    const auto found = usages_.find(app);
    return found == usages_.end() ? CLI::Formatter::make_usage(app, std::move(name)) : found->second;
  }

 private:
  std::map<const CLI::App*, std::string> usages_;
};

// Tells an option that was given from one left out, which the bound string alone cannot. The name
// must be registered on this very app: for an unknown one CLI11 throws an error that is no
// ParseError, and parse would not catch it.
bool flag_given(const CLI::App& app, const std::string& name) { return app.count(name) > 0; }

// Takes the text only if the number fills it: "2.5" is read, "5s" stops at the s and is refused,
// as are a leading blank and an empty text. from_chars also reads "inf" and "nan", hence the test
// for a finite value.
double seconds_of(const std::string& text) {
  double seconds = -1.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0.0) {
    throw UsageProblem{"--timeout needs a number of seconds, 0 or more, not '" + text + "'"};
  }
  return seconds;
}

// The match is exact, upper and lower case included: "Sixel" gives "--graphics takes one of auto,
// sixel, kitty, braille, not 'Sixel'".
std::string one_of(const std::string& option, const std::string& value, const std::vector<std::string>& choices) {
  for (const std::string& choice : choices) {
    if (value == choice) return value;
  }
  std::string list;
  for (const std::string& choice : choices) list += (list.empty() ? "" : ", ") + choice;
  throw UsageProblem{option + " takes one of " + list + ", not '" + value + "'"};
}

// Port, timeout and log are written only where given, so that the defaults in Options stay in
// force otherwise. The timeout is converted here and not while CLI11 parses, so a wrong number is
// told after missing values and stray words.
void apply_source(const CLI::App& app, const SourceWords& words, Options& options) {
  if (flag_given(app, "--port")) options.port = words.port;
  options.simulate = words.simulate;
  if (flag_given(app, "--timeout")) options.timeout_seconds = seconds_of(words.timeout);
  if (flag_given(app, "--log")) options.log_file = words.log;
}

class Parser {
 public:
  Parser() : app_("Drives the PELM tactile sensor pad: without a command, the interactive program.", "pelm") {
    app_.set_help_flag("-h,--help", "show this text and end (after a command: that command's)");
    app_.set_version_flag("-V,--version", std::string("pelm ") + PELM_VERSION, "show the version and end");
    // CLI11 hands the formatter on to a subcommand at the moment it is added, so this has to come
    // before the calls of add_command.
    app_.formatter(format_);
    format_->column_width(26);
    format_->set_usage(&app_, "usage: pelm [OPTIONS] [COMMAND [ARGUMENTS]]\n");
    // Unknown words are collected instead of ending the parse, for check_extras to name them in
    // the program's own words.
    app_.allow_extras();
    // No command at all is allowed, as that starts the interactive program.
    app_.require_subcommand(0, 1);
    app_.footer(usage_text());
    add_source(app_, interactive_.source);
    add_value(app_, "--graphics", interactive_.graphics, "auto|sixel|kitty|braille",
              "how pictures are drawn in the terminal (default auto)", "one of auto, sixel, kitty, braille");
    add_value(app_, "--display", interactive_.display, "terminal|window",
              "where the screen is shown (default terminal)", "one of terminal, window");
    // The table first, then live and record: the same order as every_command, so usage, help and
    // lists of commands agree.
    for (const CommandEntry& entry : command_table()) add_command(entry);
    add_live(add_command(live_command()));
    add_record(add_command(record_command()));
  }

  CommandLine parse(std::vector<std::string> args) {
    try {
      std::reverse(args.begin(), args.end());  // CLI11 takes them last first
      app_.parse(args);
      return result();
    } catch (const CLI::CallForHelp&) {
      // CLI11 passes the call on to the command that was parsed, so this one line serves "pelm
      // --help" and "pelm scan --help". Help is thrown before result runs, so it is shown even
      // beside a stray word or a missing value.
      return EarlyExit{0, app_.help(), ""};
    } catch (const CLI::CallForVersion& version) {
      return EarlyExit{0, std::string(version.what()) + "\n", ""};
    } catch (const CLI::ParseError& error) {
      // The exceptions for help and version are ParseErrors too, so this handler must stay behind
      // theirs, or asking for help would count as a wrong command line.
      return usage_error(plain(error.what()));
    } catch (const UsageProblem& problem) {
      return usage_error(problem.message);
    }
  }

 private:
  // Called for the program itself and for each command with a source, each time with separate
  // words. That keeps a --port before the command apart from one after it.
  void add_source(CLI::App& app, SourceWords& words) {
    add_value(app, "--port", words.port, "DEVICE", "the sensor's serial device (default /dev/ttyS0)",
              "a device, as in --port /dev/ttyUSB0");
    // Without a flag override "--simulate=false" is an error, which plain words as an option that
    // takes no value.
    app.add_flag("--simulate", words.simulate, "the built-in simulated sensor instead of a serial device")
        ->disable_flag_override();
    add_value(app, "--timeout", words.timeout, "SECONDS",
              "how long the sensor may keep quiet before error 24 (default 5, 0: for ever)",
              "a number of seconds");
    add_value(app, "--log", words.log, "FILE", "log the run into FILE", "a file");
  }

  // Binds an option to `into`, which must stay at its address until the parse is over. Given
  // twice, the last value counts: "--port a --port b" gives b. `needs` completes the message for a
  // missing value, "option --port needs ...".
  CLI::Option* add_value(CLI::App& app, const std::string& name, std::string& into, const std::string& type,
                         const std::string& help, const std::string& needs) {
    CLI::Option* option = app.add_option(name, into, help)
                              ->type_name(type)
                              ->expected(0, 1)
                              ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Keeps the part before the first comma: "-o,--output" becomes "-o", while "--port" has no
    // comma and stays whole.
    values_.push_back({option, name.substr(0, name.find(',')), &into, needs});
    return option;
  }

  CommandWords& add_command(const CommandEntry& entry) {
    CommandWords& words = commands_.emplace_back();
    words.entry = &entry;
    words.app = app_.add_subcommand(std::string(entry.name), std::string(entry.summary));
    CLI::App& app = *words.app;
    app.group("Commands");
    app.set_help_flag("-h,--help", "show this text and end");
    format_->set_usage(&app, synopsis(entry));
    app.allow_extras();
    app.footer("\n" + std::string(entry.details) + "\n\n" + std::string(entry.exit_statuses));
    // A command without files gets no positional option, so a word after it is left over and
    // reported by check_extras.
    if (entry.max_files > 0) {
      // Any number is taken, so that one too many is told as such.
      app.add_option("FILE", words.files, std::string(entry.file_names))
          ->type_name("")
          ->expected(0, CLI::detail::expected_max_vector_size);
    }
    if (entry.source) add_source(app, words.source);
    if (entry.output) {
      add_value(app, "-o,--output", words.output, "FILE",
                entry.output_needed ? "the picture file to write" : "the file to write (default, or -: standard output)",
                "a file name");
    }
    if (entry.tolerance) {
      add_value(app, "--tolerance", words.tolerance, "PERCENT", "how far the new area may lie from the good one",
                "a number in percent, as in --tolerance 5");
    }
    if (entry.csv) app.add_flag("--csv", words.csv, "16 lines of 10 comma-separated values")->disable_flag_override();
    if (entry.json) app.add_flag("--json", words.json, "one JSON object")->disable_flag_override();
    return words;
  }

  void add_live(CommandWords& words) {
    CLI::App& app = *words.app;
    LiveWords& live = words.live;
    add_value(app, "--replay", live.replay, "FILE", "play this recording instead of the sensor", "a recording");
    add_value(app, "--speed", live.speed, "X", "play it X times as fast as it was recorded (default 1)",
              "a number above 0");
    add_value(app, "--scale", live.scale, "fixed|auto|MAX",
              "colours: the 16 levels (default), up to the highest value so far, or 0 to MAX",
              "fixed, auto or a top value above 0");
    add_value(app, "--tare", live.tare, "N", "take the mean of the first N frames off every frame", "a number of frames");
  }

  // The option -o is added here with its own help text, so the entry of record must not ask for
  // output as well: CLI11 throws when a name is added twice to one app.
  void add_record(CommandWords& words) {
    CLI::App& app = *words.app;
    add_value(app, "-n,--frames", words.record.frames, "N", "record N frames (default: until Ctrl-C)",
              "a number of frames");
    add_value(app, "-o,--output", words.record.output, "FILE", "the recording to write (replaced if it exists)",
              "a file name");
  }

  // The live view and a recording take SOURCE as the commands do, and
  // their own options.
  CommandLine live_or_record(CommandWords& words) {
    const CLI::App& app = *words.app;
    Options source;
    apply_source(app, words.source, source);
    try {
      if (words.entry == &record_command()) {
        // These marks are set before the words are handed on, so that record_options can tell an
        // option left out from one that was given.
        words.record.frames_given = flag_given(app, "-n");
        words.record.output_given = flag_given(app, "-o");
        return record_options(words.record, source);
      }
      LiveWords& live = words.live;
      live.replay_given = flag_given(app, "--replay");
      live.speed_given = flag_given(app, "--speed");
      live.scale_given = flag_given(app, "--scale");
      live.tare_given = flag_given(app, "--tare");
      // The last argument says whether a sensor was named at all, by device or as the simulated
      // one; the source options alone would not show it, since an unset port keeps its default.
      return live_options(live, source, flag_given(app, "--port") || words.source.simulate);
    } catch (const LiveUsageProblem& problem) {
      // Carried on as a UsageProblem, since that is what parse catches and answers with the
      // command's usage.
      throw UsageProblem{problem.what()};
    }
  }

  CommandLine result() {
    // The order decides which of several mistakes is told. In "pelm scan --port --cvs" both checks
    // would object, and the missing device is named first.
    check_values();
    check_extras();
    for (CommandWords& words : commands_) {
      if (words.app->parsed()) return command(words);
    }
    Options options;
    apply_source(app_, interactive_.source, options);
    if (flag_given(app_, "--graphics")) {
      options.graphics = one_of("--graphics", interactive_.graphics, {"auto", "sixel", "kitty", "braille"});
    }
    if (flag_given(app_, "--display")) options.display = one_of("--display", interactive_.display, {"terminal", "window"});
    return options;
  }

  // The interactive program's options have no meaning for a command.
  void check_no_interactive_options(const CommandEntry& entry) {
    // A command has options of its own under the same names, so one given before it would be read
    // and then ignored. "pelm --port X scan" is answered with "--port goes after the command, as
    // in: pelm scan --port ..."; the dots are left out for a flag, which takes no value.
    for (const CLI::Option* option : app_.get_options()) {
      if (option->count() > 0) {
        command_ = &entry;
        throw UsageProblem{option->get_name() + " goes after the command, as in: pelm " + std::string(entry.name) +
                           " " + option->get_name() + (option->get_expected_max() > 0 ? " ..." : "")};
      }
    }
  }

  CommandLine command(CommandWords& words) {
    const CommandEntry& entry = *words.entry;
    // Noted before the checks, so that whatever they throw is shown with this command's usage.
    command_ = &entry;
    check_no_interactive_options(entry);
    if (&entry == &live_command() || &entry == &record_command()) return live_or_record(words);
    // Names the first file too many: relief takes one, so in "pelm relief a b -o c.png" it is the
    // word at index 1, b.
    if (words.files.size() > entry.max_files) throw UsageProblem{unexpected(words.files[entry.max_files])};
    if (words.files.size() < entry.min_files) {
      throw UsageProblem{std::string(entry.name) + " needs " + std::string(entry.file_names)};
    }
    if (entry.output_needed && !flag_given(*words.app, "-o")) {
      throw UsageProblem{std::string(entry.name) + " needs -o and the file to write"};
    }
    // For the other commands "-" means standard output; a picture always goes into a named file.
    if (entry.output_needed && words.output == "-") {
      throw UsageProblem{std::string(entry.name) + " writes a picture file: -o needs its name"};
    }
    if (words.csv && words.json) throw UsageProblem{"--csv and --json do not go together"};
    CommandRequest request;
    request.name = std::string(entry.name);
    request.files = words.files;
    // Empty where -o was not given, which the command then takes as standard output.
    request.output = words.output;
    request.csv = words.csv;
    request.json = words.json;
    if (entry.tolerance) request.tolerance_percent = tolerance_of(*words.app, words.tolerance);
    if (entry.source) apply_source(*words.app, words.source, request.options);
    return request;
  }

  // The message names compare outright, as the one entry in the command table with a tolerance. A
  // second one would need the name passed in.
  static float tolerance_of(const CLI::App& app, const std::string& text) {
    if (!flag_given(app, "--tolerance")) throw UsageProblem{"compare needs --tolerance PERCENT, as in --tolerance 5"};
    const std::optional<float> percent = parse_number_entry(text);
    if (!percent) throw UsageProblem{"--tolerance needs a number in percent, not '" + text + "'"};
    return *percent;
  }

  void check_values() {
    for (const ValueOption& value : values_) {
      // An option that was given but whose string is empty had no value after it, or an empty one
      // as in --port "". Both are told the same way.
      if (value.option->count() > 0 && value.value->empty()) {
        note_command_of(value.option);
        throw UsageProblem{"option " + value.name + " needs " + value.needs};
      }
    }
  }

  void check_extras() {
    for (const CommandWords& words : commands_) {
      // Words left over after a command are told before those in front of it, and the command is
      // noted for its usage.
      if (words.app->parsed() && !words.app->remaining().empty()) {
        command_ = words.entry;
        throw UsageProblem{unexpected(words.app->remaining().front())};
      }
    }
    if (!app_.remaining().empty()) {
      const std::string word = app_.remaining().front();
      std::string problem = unexpected(word);
      // A bare word in this place was probably meant as a command, so the known ones are listed:
      // "pelm scna" gives "unexpected argument 'scna'; the commands are scan, compare, ...".
      if (!word.starts_with("-")) problem += "; the commands are " + commands_list();
      throw UsageProblem{problem};
    }
  }

  static std::string unexpected(const std::string& word) {
    return word.starts_with("-") ? "unknown option '" + word + "'" : "unexpected argument '" + word + "'";
  }

  // The command an option belongs to, for the usage to show.
  void note_command_of(const CLI::Option* option) {
    // A ValueOption does not say which app it belongs to, so it is looked for by address. An
    // option of the interactive program is found in no command, and the general usage is shown.
    for (const CommandWords& words : commands_) {
      for (const CLI::Option* own : words.app->get_options()) {
        if (own == option) command_ = words.entry;
      }
    }
  }

  // CLI11's words for the errors left to it, in the program's.
  static std::string plain(std::string message) {
    // Matches CLI11's own wording, with the flag's name in front and without dashes: "simulate was
    // given a disallowed flag override" becomes "option --simulate takes no value". Should the
    // library word it differently, its message passes through unchanged.
    const std::string override_text = " was given a disallowed flag override";
    const std::size_t at = message.find(override_text);
    if (at != std::string::npos) return "option --" + message.substr(0, at) + " takes no value";
    return message;
  }

  EarlyExit usage_error(const std::string& message) {
    // An error thrown by CLI11 itself comes before any check has noted a command, so the one being
    // parsed is looked up here. A command noted earlier is kept.
    for (const CommandWords& words : commands_) {
      if (command_ == nullptr && words.app->parsed()) command_ = words.entry;
    }
    const std::string usage = command_ != nullptr ? command_usage(*command_) : usage_text();
    return {kUsageError, "", "pelm: " + message + "\n\n" + usage};
  }

  std::shared_ptr<HelpFormat> format_ = std::make_shared<HelpFormat>();
  CLI::App app_;
  InteractiveWords interactive_;
  std::deque<CommandWords> commands_;  // a deque keeps each one where the options bound to it
  std::vector<ValueOption> values_;
  const CommandEntry* command_ = nullptr;  // the command a usage error is about
};

}  // namespace

// Built from the same entries the parser uses, so a new command appears here by itself; the two
// lines for the interactive program are written by hand. It serves both as the foot of the main
// help and as the usage after an error.
std::string usage_text() {
  std::string text =
      "usage: pelm [--port DEVICE | --simulate] [--timeout SECONDS] [--log FILE]\n"
      "            [--graphics auto|sixel|kitty|braille] [--display terminal|window]\n";
  for (const CommandEntry* entry : every_command()) {
    text += "       pelm " + std::string(entry->name) + (entry->arguments.empty() ? "" : " ") +
            std::string(entry->arguments) + "\n";
  }
  text += "       pelm [COMMAND] --help | pelm --version\n";
  return text + std::string(kSourceNote) + "\n";
}

// The pointers lead to the entries themselves, not to copies, and stay good only as long as the
// tables do not change.
std::vector<const CommandEntry*> every_command() {
  std::vector<const CommandEntry*> entries;
  for (const CommandEntry& entry : command_table()) entries.push_back(&entry);
  entries.push_back(&live_command());
  entries.push_back(&record_command());
  return entries;
}

CommandLine parse_command_line(const std::vector<std::string>& args) { return Parser().parse(args); }

// Starts at 1 to leave out the program name; with no further words the list is empty and the
// interactive program is chosen.
CommandLine parse_command_line(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_command_line(args);
}

}  // namespace pelm
