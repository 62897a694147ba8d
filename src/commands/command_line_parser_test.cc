/*
 * Checks parse_command_line from the outside with tables of argument lists and the outcome each
 * must have. The three outcomes of CommandLine each have their tests: options for the interactive
 * program, a chosen command, and an early exit for a wrong line or for help and version. A command
 * is parsed but not run; what it took from its words is read through the support helper
 * frame_request_of. Expected texts are matched as fragments, apart from the version line, so a
 * case names only the words that matter to it.
 */
#include "commands/command_line_parser.h"

#include <gtest/gtest.h>

#include "support/command_lines.h"

namespace pelm {
namespace {

TEST(CommandLine, OptionsThatRunTheProgram) {
  struct Case {
    std::vector<std::string> args;
    Options expected;
  };
  // Starts from a default Options, the same as the parser's default argument, so a case states
  // only what its words change. The parameter is auto&& because each lambda has a type of its own.
  const auto options = [](auto&& set) {
    Options o;
    set(o);
    return o;
  };
  const Case cases[] = {
      {{}, Options{}},
      {{"--simulate"}, options([](Options& o) { o.simulate = true; })},
      {{"--port", "/dev/ttyUSB0"}, options([](Options& o) { o.port = "/dev/ttyUSB0"; })},
      {{"--port=/dev/pts/7"}, options([](Options& o) { o.port = "/dev/pts/7"; })},
      {{"--port", "a", "--port", "b"}, options([](Options& o) { o.port = "b"; })},
      {{"--log", "run.log", "--timeout", "0.5"}, options([](Options& o) {
         // 0.5 has an exact binary form, so the comparison of doubles needs no tolerance.
         o.log_file = "run.log";
         o.timeout_seconds = 0.5;
       })},
      {{"--timeout=0"}, options([](Options& o) { o.timeout_seconds = 0.0; })},
      {{"--graphics", "sixel", "--display=window"}, options([](Options& o) {
         o.graphics = "sixel";
         o.display = "window";
       })},
  };
  for (const Case& c : cases) {
    const CommandLine result = parse_command_line(c.args);
    // An ASSERT, because std::get throws on the wrong alternative; it ends the whole test, so
    // cases after the first such failure do not run.
    ASSERT_TRUE(std::holds_alternative<Options>(result)) << testing::PrintToString(c.args);
    EXPECT_EQ(std::get<Options>(result), c.expected) << testing::PrintToString(c.args);
  }
}

TEST(CommandLine, CommandsAndWhatTheyAreGiven) {
  struct Case {
    std::vector<std::string> args;
    CommandRequest expected;
  };
  const auto request = [](const char* name, auto&& set) {
    CommandRequest r;
    r.name = name;
    set(r);
    return r;
  };
  const Case cases[] = {
      {{"scan"}, request("scan", [](CommandRequest&) {})},
      {{"scan", "--simulate", "-o", "good.dat"}, request("scan", [](CommandRequest& r) {
         r.options.simulate = true;
         r.output = "good.dat";
       })},
      {{"scan", "--csv", "--port=/dev/ttyUSB1", "--output", "-", "--timeout", "2"}, request("scan", [](CommandRequest& r) {
         // The '-' after --output is its value and not an unknown option.
         r.csv = true;
         r.output = "-";
         r.options.port = "/dev/ttyUSB1";
         r.options.timeout_seconds = 2.0;
       })},
      // The tolerance is read as the menu's number entry reads it.
      {{"compare", "good.dat", "--tolerance", " 5 ", "--json"}, request("compare", [](CommandRequest& r) {
         r.files = {"good.dat"};
         r.tolerance_percent = 5.0F;
         r.json = true;
       })},
      {{"compare", "good.dat", "new.dat", "--tolerance=2.5E-1"}, request("compare", [](CommandRequest& r) {
         r.files = {"good.dat", "new.dat"};
         r.tolerance_percent = 0.25F;
       })},
      {{"compare", "good.dat", "--tolerance", "0"}, request("compare", [](CommandRequest& r) {
         // No tolerance is set here: a given 0 is valid and must equal what a fresh CommandRequest
         // holds.
         r.files = {"good.dat"};
       })},
      {{"edge"}, request("edge", [](CommandRequest&) {})},
      {{"edge", "part.dat", "--json"}, request("edge", [](CommandRequest& r) {
         r.files = {"part.dat"};
         r.json = true;
       })},
      {{"relief", "good.dat", "-o", "relief.png"}, request("relief", [](CommandRequest& r) {
         r.files = {"good.dat"};
         r.output = "relief.png";
       })},
      {{"map", "-o", "map.png", "good.dat"}, request("map", [](CommandRequest& r) {
         // -o takes one word only, so good.dat after it is still the file.
         r.files = {"good.dat"};
         r.output = "map.png";
       })},
      // A picture goes to standard output as a frame does.
      {{"map", "good.dat", "-o", "-"}, request("map", [](CommandRequest& r) {
         r.files = {"good.dat"};
         r.output = "-";
       })},
      {{"ports"}, request("ports", [](CommandRequest&) {})},
  };
  for (const Case& c : cases) {
    const CommandLine result = parse_command_line(c.args);
    // A null pointer would mean that no such command came out, and the next line dereferences it.
    ASSERT_TRUE((frame_request_of(result) != nullptr)) << testing::PrintToString(c.args);
    EXPECT_EQ((*frame_request_of(result)), c.expected) << testing::PrintToString(c.args);
  }
}

TEST(CommandLine, WrongCommandLinesExitWithUsageOnStderr) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
    // A case that names no usage expects the program's, which is shown when no command was
    // recognized; the others give the start of their command's usage.
    std::string usage = "usage: pelm [--port DEVICE";  // that of the program, or of the command
  };
  // Some cases sit on a border. After --port, '--simulate' is an option and leaves --port without
  // a value, while '-1' after --timeout is taken as the value and refused for its sign. '5%' shows
  // that the whole word must be a number, and 1E39 is more than a float can hold, about 3.4E38.
  // The list of commands may go on after 'ports', as the match is on a fragment.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-p"}, "unknown option '-p'"},
      {{"--simulate=yes"}, "--simulate takes no value"},
      {{"--port"}, "--port needs a device"},
      {{"--port="}, "--port needs a device"},
      {{"--port", "--simulate"}, "--port needs a device"},
      {{"COM1"}, "unexpected argument 'COM1'; the commands are scan, compare, edge, relief, map, ports"},
      {{"--timeout", "-1"}, "--timeout needs a number of seconds, 0 or more, not '-1'"},
      {{"--timeout", "soon"}, "--timeout needs a number of seconds"},
      {{"--graphics", "vga"}, "--graphics takes one of auto, sixel, kitty, braille, not 'vga'"},
      {{"--display"}, "--display needs one of terminal, window"},
      {{"--simulate", "scan"}, "--simulate goes after the command, as in: pelm scan --simulate", "usage: pelm scan"},
      {{"scan", "--bogus"}, "unknown option '--bogus'", "usage: pelm scan [SOURCE]"},
      {{"scan", "extra"}, "unexpected argument 'extra'", "usage: pelm scan"},
      {{"scan", "--csv", "--json"}, "--csv and --json do not go together", "usage: pelm scan"},
      {{"scan", "-o"}, "-o needs a file name", "usage: pelm scan"},
      {{"compare", "--tolerance", "5"}, "compare needs GOOD", "usage: pelm compare GOOD [NEW]"},
      {{"compare", "good.dat"}, "compare needs --tolerance PERCENT", "usage: pelm compare"},
      {{"compare", "good.dat", "--tolerance", "5%"}, "--tolerance needs a number in percent, 0 or more, not '5%'",
       "usage: pelm compare"},
      {{"compare", "good.dat", "--tolerance", "1E39"}, "--tolerance needs a number in percent", "usage: pelm compare"},
      {{"compare", "a", "b", "c", "--tolerance", "5"}, "unexpected argument 'c'", "usage: pelm compare"},
      // A band below zero holds no part, not even the good one.
      {{"compare", "a", "a", "--tolerance", "-5"}, "--tolerance needs a number in percent, 0 or more, not '-5'",
       "usage: pelm compare"},
      {{"compare", "a", "--tolerance=-2.5E-1"}, "0 or more, not '-2.5E-1'", "usage: pelm compare"},
      // Two sources of frames on one line: the interactive program and
      // every command that takes SOURCE alike.
      {{"--port", "/dev/ttyS1", "--simulate"}, "--port and --simulate name two sources of frames"},
      {{"scan", "--simulate", "--port", "X"}, "--port and --simulate name two sources", "usage: pelm scan"},
      {{"compare", "a", "--tolerance", "5", "--port=X", "--simulate"}, "two sources", "usage: pelm compare"},
      {{"edge", "--simulate", "--port", "X"}, "two sources", "usage: pelm edge"},
      {{"live", "--port", "X", "--simulate"}, "two sources", "usage: pelm live"},
      {{"record", "--port", "X", "--simulate", "-o", "r.csv"}, "two sources", "usage: pelm record"},
      {{"edge", "a", "b"}, "unexpected argument 'b'", "usage: pelm edge"},
      {{"relief", "good.dat"}, "relief needs -o", "usage: pelm relief FILE -o OUT.png"},
      {{"relief", "-o", "x.png"}, "relief needs FILE", "usage: pelm relief"},
      {{"ports", "--simulate"}, "unknown option '--simulate'", "usage: pelm ports"},
      {{"export", "r.csv"}, "export needs -o", "usage: pelm export RECORDING [--calibration FILE] -o OUT.h5"},
      {{"export", "-o", "r.h5"}, "export needs RECORDING", "usage: pelm export"},
      {{"export", "a.csv", "b.csv", "-o", "r.h5"}, "unexpected argument 'b.csv'", "usage: pelm export"},
  };
  for (const Case& c : cases) {
    const CommandLine result = parse_command_line(c.args);
    ASSERT_TRUE(std::holds_alternative<EarlyExit>(result)) << testing::PrintToString(c.args);
    const EarlyExit& exit = std::get<EarlyExit>(result);
    // The literal 2, not kUsageError, pins the number calling scripts see.
    EXPECT_EQ(exit.status, 2) << testing::PrintToString(c.args);
    EXPECT_TRUE(exit.out.empty());
    // rfind with position 0 matches only at the very start, so this means 'begins with pelm: '.
    EXPECT_EQ(exit.err.rfind("pelm: ", 0), 0U) << exit.err;
    EXPECT_NE(exit.err.find(c.message), std::string::npos) << exit.err;
    EXPECT_NE(exit.err.find(c.usage), std::string::npos) << exit.err;
  }
}

TEST(CommandLine, HelpAndVersionGoToStdout) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--simulate", "--help", "x"}}) {
    // Help wins over the stray 'x': CLI11 raises it during the parse, before the parser looks at
    // leftover words. std::get throws if the result is not an early exit.
    const EarlyExit help = std::get<EarlyExit>(parse_command_line(args));
    EXPECT_EQ(help.status, 0) << testing::PrintToString(args);
    EXPECT_TRUE(help.err.empty());
    for (const char* part : {"--port DEVICE", "--simulate", "--timeout SECONDS", "--log FILE", "--graphics",
                             "--display", "--help", "--version", "scan", "compare", "edge", "relief", "map", "ports"}) {
      EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
  }

  // Each command explains itself, its options and its exit statuses.
  const EarlyExit compare = std::get<EarlyExit>(parse_command_line({"compare", "--help"}));
  EXPECT_EQ(compare.status, 0);
  // The usage line comes from the command table, through the parser's HelpFormat, and not from
  // CLI11; the exit statuses come from the footer.
  for (const char* part : {"usage: pelm compare GOOD [NEW] --tolerance PERCENT", "--tolerance PERCENT", "--json",
                           "--port DEVICE", "0 within tolerance, 1 not within"}) {
    EXPECT_NE(compare.out.find(part), std::string::npos) << part << "\n" << compare.out;
  }
  // An option of the interactive program alone must not show up here: help is built from the
  // command's own app.
  EXPECT_EQ(compare.out.find("--graphics"), std::string::npos) << compare.out;

  for (const char* flag : {"--version", "-V"}) {
    // Goes through the argc and argv overload, where the first word is the program name and is
    // skipped.
    const char* argv[] = {"pelm", flag};
    const EarlyExit version = std::get<EarlyExit>(parse_command_line(2, argv));
    EXPECT_EQ(version.status, 0);
    // Compared whole, with the newline the parser adds.
    EXPECT_EQ(version.out, std::string("pelm ") + PELM_VERSION + "\n");
  }
}

}  // namespace
}  // namespace pelm
