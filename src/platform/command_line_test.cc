/*
 * Runs the parser over tables of argument lists, one for lines that must yield Options and one for
 * lines that must yield an EarlyExit, then looks closely at the help and version texts. The tables
 * go through the vector overload; the version check goes through argc and argv.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

TEST(CommandLine, OptionsThatRunTheProgram) {
  struct Case {
    std::vector<std::string> args;
    std::string port;
    bool simulate;
    // Rows that leave this out expect "terminal".
    std::string display = "terminal";
  };
  const Case cases[] = {
      {{}, "/dev/ttyS0", false},
      {{"--simulate"}, "/dev/ttyS0", true},
      {{"--port", "/dev/ttyUSB0"}, "/dev/ttyUSB0", false},
      {{"--port=/dev/pts/7"}, "/dev/pts/7", false},
      {{"--port", "a", "--port", "b"}, "b", false},
      {{"--port", "/dev/ttyS1", "--simulate"}, "/dev/ttyS1", true},
      {{"--simulate", "--display", "window"}, "/dev/ttyS0", true, "window"},
      {{"--display=window"}, "/dev/ttyS0", false, "window"},
      {{"--display", "terminal"}, "/dev/ttyS0", false, "terminal"},
      {{"--display=window", "--display=terminal"}, "/dev/ttyS0", false, "terminal"},
  };
  for (const Case& c : cases) {
    const CommandLine result = parse_command_line(c.args);
    // Stops the test here, since std::get below would throw on the other alternative; the printed
    // arguments tell which row failed.
    ASSERT_TRUE(std::holds_alternative<Options>(result)) << testing::PrintToString(c.args);
    // Starts from the defaults, so the comparison of whole Options also catches a field that the
    // row does not name but the parser changed.
    Options expected;
    expected.port = c.port;
    expected.simulate = c.simulate;
    expected.display = c.display;
    EXPECT_EQ(std::get<Options>(result), expected) << testing::PrintToString(c.args);
  }
}

TEST(CommandLine, WrongCommandLinesExitWithUsageOnStderr) {
  struct Case {
    std::vector<std::string> args;
    // A part of the expected error text; empty marks a row that must end with status 0 instead.
    std::string message;
  };
  // "--simulate=yes" is unknown because that option is matched as a whole word, and in "--port
  // --simulate" the second option must not be taken for the device.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-p"}, "unknown option '-p'"},
      {{"--simulate=yes"}, "unknown option '--simulate=yes'"},
      {{"--port"}, "--port needs a device"},
      {{"--port="}, "--port needs a device"},
      {{"--port", "--simulate"}, "--port needs a device"},
      {{"COM1"}, "unexpected argument 'COM1'"},
      {{"--display"}, "--display takes terminal or window"},
      {{"--display="}, "--display takes terminal or window"},
      {{"--display", "sdl"}, "--display takes terminal or window"},
      {{"--display", "Window"}, "--display takes terminal or window"},
      {{"--display", "--simulate"}, "--display takes terminal or window"},
      {{"--displays=window"}, "unknown option '--displays=window'"},
      {{"--simulate", "--help", "x"}, ""},  // --help comes first: not an error
  };
  for (const Case& c : cases) {
    const CommandLine result = parse_command_line(c.args);
    ASSERT_TRUE(std::holds_alternative<EarlyExit>(result)) << testing::PrintToString(c.args);
    const EarlyExit& exit = std::get<EarlyExit>(result);
    if (c.message.empty()) {
      EXPECT_EQ(exit.status, 0);
      continue;
    }
    // Written as a number rather than as kUsageError, so that a change of the constant shows up
    // here.
    EXPECT_EQ(exit.status, 2) << testing::PrintToString(c.args);
    EXPECT_TRUE(exit.out.empty());
    // Searched for, not compared, because the error text also holds the "pelm: " prefix and the
    // usage.
    EXPECT_NE(exit.err.find(c.message), std::string::npos) << exit.err;
    EXPECT_NE(exit.err.find("usage: pelm"), std::string::npos) << exit.err;
  }
}

TEST(CommandLine, HelpAndVersionGoToStdout) {
  const EarlyExit help = std::get<EarlyExit>(parse_command_line({"--help"}));
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.err.empty());
  EXPECT_EQ(help.out, usage_text());
  for (const char* option : {"--port DEVICE", "--simulate", "--display terminal|window", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }

  // The overload must skip "pelm"; read as an argument, it would end in a usage error before
  // "--version" was reached.
  const char* argv[] = {"pelm", "--version"};
  const EarlyExit version = std::get<EarlyExit>(parse_command_line(2, argv));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("pelm ") + PELM_VERSION + "\n");
}

}  // namespace
}  // namespace pelm
