/*
 * Turns the words of a command line into the interactive program's options, one checked command,
 * or an early exit with its text. Parser builds a CLI11 app with a subcommand for each row of the
 * command table and hands each command a CliBinder, through which CLI11 writes the words into the
 * strings the command bound. After the parse come the checks CLI11 is kept from making: options
 * left without a value, words nobody took, then the command's own rules. A problem found on the
 * way is thrown and caught in Parser::parse, which puts the fitting usage under the message.
 */
#include "commands/command_line_parser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "commands/source_options.h"

namespace pelm {
namespace {

constexpr std::string_view kSourceNote = "SOURCE is --port DEVICE or --simulate.";

struct InteractiveWords {
  SourceWords source;
  std::string graphics, display;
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
std::string synopsis(const CommandRow& row) {
  std::string usage = "usage: pelm " + std::string(row.name);
  if (!row.arguments.empty()) usage += " " + std::string(row.arguments);
  usage += "\n";
  if (row.takes_source) usage += std::string(kSourceNote) + "\n";
  return usage;
}

std::string command_usage(const CommandRow& row) {
  return synopsis(row) + "'pelm " + std::string(row.name) + " --help' explains it.\n";
}

std::string commands_list() {
  std::string list;
  for (const CommandRow& row : command_table()) list += (list.empty() ? "" : ", ") + std::string(row.name);
  return list;
}

// The help's usage line of each command is the one of the command table.
class HelpFormat : public CLI::Formatter {
 public:
  void set_usage(const CLI::App* app, std::string usage) { usages_[app] = std::move(usage); }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    const auto found = usages_.find(app);
    return found == usages_.end() ? CLI::Formatter::make_usage(app, std::move(name)) : found->second;
  }

 private:
  std::map<const CLI::App*, std::string> usages_;
};

// The program's options binder over one CLI11 app (the program's or a
// command's); the options with values are noted for the check that each
// got one.
class CliBinder final : public OptionBinder {
 public:
  CliBinder(CLI::App& app, std::vector<ValueOption>& values, const Options& defaults)
      : app_(app), values_(values), defaults_(defaults) {}

  void value(const std::string& names, std::string& into, const std::string& type, const std::string& help,
             const std::string& needs) override {
    // Accepting zero values makes CLI11 let a bare --port through: the option counts as given and
    // its string is empty, which check_values reports. TakeLast makes '--port a --port b' give b
    // instead of an error.
    const CLI::Option* option = app_.add_option(names, into, help)
                                    ->type_name(type)
                                    ->expected(0, 1)
                                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // With names '-o,--output' the noted name is '-o'; without a comma, find gives npos and substr
    // keeps the whole string.
    values_.push_back({option, names.substr(0, names.find(',')), &into, needs});
  }

  void values(const std::string& names, std::vector<std::string>& into, const std::string& type,
              const std::string& help) override {
    app_.add_option(names, into, help)->type_name(type)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }

  void flag(const std::string& names, bool& into, const std::string& help) override {
    // Without this CLI11 would read '--simulate=yes' as a value for the flag; now it raises an
    // error that plain() rewords.
    app_.add_flag(names, into, help)->disable_flag_override();
  }

  void arguments(const std::string& name, std::vector<std::string>& into, const std::string& help) override {
    app_.add_option(name, into, help)->type_name("")->expected(0, CLI::detail::expected_max_vector_size);
  }

  // The name has to be one bound on this app: CLI11 throws for an unknown one, and that exception
  // is not a ParseError, so parse() does not turn it into a usage error.
  bool given(const std::string& name) const override { return app_.count(name) > 0; }
  const Options& defaults() const override { return defaults_; }

 private:
  CLI::App& app_;
  std::vector<ValueOption>& values_;
  const Options& defaults_;
};

struct CommandWords {
  const CommandRow* row = nullptr;
  CLI::App* app = nullptr;
  std::shared_ptr<Command> command;
  std::unique_ptr<CliBinder> binder;
};

class Parser {
 public:
  // Makes and binds every command of the table, not just the one asked for, since CLI11 has to
  // know all options before it parses.
  explicit Parser(const Options& defaults)
      : defaults_(defaults),
        app_("Drives the PELM tactile sensor pad: without a command, the interactive program.", "pelm"),
        binder_(app_, values_, defaults_) {
    app_.set_help_flag("-h,--help", "show this text and end (after a command: that command's)");
    app_.set_version_flag("-V,--version", std::string("pelm ") + PELM_VERSION, "show the version and end");
    // Comes before add_command, as a CLI11 subcommand takes over its parent's formatter at the
    // moment it is created; format_ is shared, so usages set later still reach it.
    app_.formatter(format_);
    format_->column_width(26);
    format_->set_usage(&app_, "usage: pelm [OPTIONS] [COMMAND [ARGUMENTS]]\n");
    // Words CLI11 does not know are kept in remaining() instead of raising its own error, and
    // check_extras words the message.
    app_.allow_extras();
    app_.require_subcommand(0, 1);
    app_.footer(usage_text());
    bind_source(binder_, interactive_.source);
    binder_.value("--graphics", interactive_.graphics, "auto|sixel|kitty|braille",
                  "how pictures are drawn in the terminal (default auto)", "one of auto, sixel, kitty, braille");
    binder_.value("--display", interactive_.display, "terminal|window", "where the screen is shown (default terminal)",
                  "one of terminal, window");
    for (const CommandRow& row : command_table()) add_command(row);
  }

  CommandLine parse(std::vector<std::string> args) {
    // CallForHelp and CallForVersion derive from ParseError, so their handlers come first; behind
    // it, --help would end as a usage error with status 2.
    try {
      std::reverse(args.begin(), args.end());  // CLI11 takes them last first
      app_.parse(args);
      return result();
    } catch (const CLI::CallForHelp&) {
      // Once a command was parsed, CLI11 hands help() on to it, so 'pelm compare --help' shows the
      // text of compare.
      return EarlyExit{0, app_.help(), ""};
    } catch (const CLI::CallForVersion& version) {
      return EarlyExit{0, std::string(version.what()) + "\n", ""};
    } catch (const CLI::ParseError& error) {
      return usage_error(plain(error.what()));
    } catch (const UsageError& problem) {
      return usage_error(problem.what());
    }
  }

 private:
  void add_command(const CommandRow& row) {
    CommandWords& words = commands_.emplace_back();
    // The pointer goes out in ChosenCommand and outlives the parser, so it must point into the
    // table and not at a copy.
    words.row = &row;
    words.app = app_.add_subcommand(std::string(row.name), std::string(row.summary));
    CLI::App& app = *words.app;
    app.group("Commands");
    app.set_help_flag("-h,--help", "show this text and end");
    format_->set_usage(&app, synopsis(row));
    app.allow_extras();
    app.footer("\n" + std::string(row.details) + "\n\n" + std::string(row.exit_statuses));
    words.command = row.make();
    words.binder = std::make_unique<CliBinder>(app, values_, defaults_);
    words.command->bind(*words.binder);
  }

  CommandLine result() {
    // The order decides which of several mistakes is told: 'scan --csv --json extra' reports
    // 'extra', because the command's own check runs last.
    check_values();
    check_extras();
    for (CommandWords& words : commands_) {
      if (words.app->parsed()) return command(words);
    }
    Options options = source_options(binder_, interactive_.source);
    if (binder_.given("--graphics")) options.graphics = one_of("--graphics", interactive_.graphics, kGraphicsKinds);
    if (binder_.given("--display")) options.display = one_of("--display", interactive_.display, kDisplayKinds);
    return options;
  }

  // The interactive program's options have no meaning for a command.
  void check_no_interactive_options(const CommandRow& row) {
    // These are the program's own options; '--simulate' after the command counts on the command's
    // app instead. For '--port X scan' the message ends in 'pelm scan --port ...', the dots
    // standing for a value, which a flag does not get.
    for (const CLI::Option* option : app_.get_options()) {
      if (option->count() > 0) {
        throw UsageError(option->get_name() + " goes after the command, as in: pelm " + std::string(row.name) + " " +
                         option->get_name() + (option->get_expected_max() > 0 ? " ..." : ""));
      }
    }
  }

  CommandLine command(CommandWords& words) {
    command_ = words.row;
    check_no_interactive_options(*words.row);
    words.command->check(*words.binder);
    return ChosenCommand{words.row, words.command};
  }

  void check_values() {
    for (const ValueOption& value : values_) {
      if (value.option->count() > 0 && value.value->empty()) {
        note_command_of(value.option);
        throw UsageError("option " + value.name + " needs " + value.needs);
      }
    }
  }

  void check_extras() {
    for (const CommandWords& words : commands_) {
      if (words.app->parsed() && !words.app->remaining().empty()) {
        command_ = words.row;
        throw UsageError(unexpected(words.app->remaining().front()));
      }
    }
    if (!app_.remaining().empty()) {
      const std::string word = app_.remaining().front();
      std::string problem = unexpected(word);
      if (!word.starts_with("-")) problem += "; the commands are " + commands_list();
      throw UsageError(problem);
    }
  }

  static std::string unexpected(const std::string& word) {
    return word.starts_with("-") ? "unknown option '" + word + "'" : "unexpected argument '" + word + "'";
  }

  // The command an option belongs to, for the usage to show.
  void note_command_of(const CLI::Option* option) {
    for (const CommandWords& words : commands_) {
      for (const CLI::Option* own : words.app->get_options()) {
        if (own == option) command_ = words.row;
      }
    }
  }

  // CLI11's words for the errors left to it, in the program's.
  static std::string plain(std::string message) {
    // CLI11's message starts with the flag's name without dashes: 'simulate was given a disallowed
    // flag override' becomes 'option --simulate takes no value'. A message in other words passes
    // unchanged.
    const std::string override_text = " was given a disallowed flag override";
    const std::size_t at = message.find(override_text);
    if (at != std::string::npos) return "option --" + message.substr(0, at) + " takes no value";
    return message;
  }

  EarlyExit usage_error(const std::string& message) {
    // Where no check has set command_, as with errors CLI11 raises itself, the command that was
    // being parsed is taken; with none, the whole program's usage is shown.
    for (const CommandWords& words : commands_) {
      if (command_ == nullptr && words.app->parsed()) command_ = words.row;
    }
    const std::string usage = command_ != nullptr ? command_usage(*command_) : usage_text();
    return {kUsageError, "", "pelm: " + message + "\n\n" + usage};
  }

  Options defaults_;
  std::shared_ptr<HelpFormat> format_ = std::make_shared<HelpFormat>();
  CLI::App app_;
  // The binders refer to app_, values_ and defaults_, so a Parser must stay in place while it is
  // used.
  std::vector<ValueOption> values_;
  CliBinder binder_;
  InteractiveWords interactive_;
  std::deque<CommandWords> commands_;  // a deque keeps each one where the options bound to it
  const CommandRow* command_ = nullptr;  // the command a usage error is about
};

}  // namespace

std::string usage_text() {
  std::string text =
      "usage: pelm [--port DEVICE | --simulate] [--timeout SECONDS] [--log FILE]\n"
      "            [--graphics auto|sixel|kitty|braille] [--display terminal|window]\n";
  for (const CommandRow& row : command_table()) {
    text += "       pelm " + std::string(row.name) + (row.arguments.empty() ? "" : " ") + std::string(row.arguments) + "\n";
  }
  text += "       pelm [COMMAND] --help | pelm --version\n";
  return text + std::string(kSourceNote) + "\n";
}

CommandLine parse_command_line(const std::vector<std::string>& args, const Options& defaults) {
  // A fresh Parser for each call, as the parse leaves counts and command_ behind; the result holds
  // nothing that lives in the parser.
  return Parser(defaults).parse(args);
}

CommandLine parse_command_line(int argc, const char* const* argv, const Options& defaults) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_command_line(args, defaults);
}

}  // namespace pelm
