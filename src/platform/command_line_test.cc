#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

TEST(CommandLine, OptionsThatRunTheProgram) {
  struct Case {
    std::vector<std::string> args;
    std::string port;
    bool simulate;
    std::string log_file = "";
    double timeout_seconds = 5.0;
  };
  const Case cases[] = {
      {{}, "/dev/ttyS0", false},
      {{"--simulate"}, "/dev/ttyS0", true},
      {{"--port", "/dev/ttyUSB0"}, "/dev/ttyUSB0", false},
      {{"--port=/dev/pts/7"}, "/dev/pts/7", false},
      {{"--port", "a", "--port", "b"}, "b", false},
      {{"--port", "/dev/ttyS1", "--simulate"}, "/dev/ttyS1", true},
      {{"--log", "run.log"}, "/dev/ttyS0", false, "run.log"},
      {{"--log=/var/log/pelm log"}, "/dev/ttyS0", false, "/var/log/pelm log"},
      {{"--timeout", "0"}, "/dev/ttyS0", false, "", 0.0},
      {{"--timeout=2.5", "--simulate"}, "/dev/ttyS0", true, "", 2.5},
      {{"--timeout", "1E1", "--log", "x", "--port", "p"}, "p", false, "x", 10.0},
  };
  for (const Case& c : cases) {
    const CommandLine result = parse_command_line(c.args);
    ASSERT_TRUE(std::holds_alternative<Options>(result)) << testing::PrintToString(c.args);
    Options expected;
    expected.port = c.port;
    expected.simulate = c.simulate;
    expected.log_file = c.log_file;
    expected.timeout_seconds = c.timeout_seconds;
    EXPECT_EQ(std::get<Options>(result), expected) << testing::PrintToString(c.args);
  }
}

TEST(CommandLine, WrongCommandLinesExitWithUsageOnStderr) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-p"}, "unknown option '-p'"},
      {{"--simulate=yes"}, "unknown option '--simulate=yes'"},
      {{"--port"}, "--port needs a device"},
      {{"--port="}, "--port needs a device"},
      {{"--port", "--simulate"}, "--port needs a device"},
      {{"COM1"}, "unexpected argument 'COM1'"},
      {{"--log"}, "--log needs a file"},
      {{"--log="}, "--log needs a file"},
      {{"--log", "--simulate"}, "--log needs a file"},
      {{"--timeout"}, "--timeout needs a number of seconds"},
      {{"--timeout", "-1"}, "--timeout needs a number of seconds, 0 or more, as in --timeout 5, not '-1'"},
      {{"--timeout=-0.5"}, "not '-0.5'"},
      {{"--timeout", "five"}, "not 'five'"},
      {{"--timeout", "5s"}, "not '5s'"},
      {{"--timeout", "1e99"}, "not '1e99'"},
      {{"--timeout", "nan"}, "not 'nan'"},
      {{"-x"}, "unknown option '-x'"},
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
    EXPECT_EQ(exit.status, 2) << testing::PrintToString(c.args);
    EXPECT_TRUE(exit.out.empty());
    EXPECT_NE(exit.err.find(c.message), std::string::npos) << exit.err;
    EXPECT_NE(exit.err.find("usage: pelm"), std::string::npos) << exit.err;
  }
}

TEST(CommandLine, HelpAndVersionGoToStdout) {
  for (const char* word : {"--help", "-h"}) {
    const EarlyExit help = std::get<EarlyExit>(parse_command_line({word, "--bogus"}));
    EXPECT_EQ(help.status, 0) << word;
    EXPECT_TRUE(help.err.empty());
    EXPECT_EQ(help.out, usage_text());
  }
  for (const char* option : {"--port DEVICE", "--simulate", "--log FILE", "--timeout SECONDS", "-h, --help",
                             "-V, --version"}) {
    EXPECT_NE(usage_text().find(option), std::string::npos) << option;
  }

  for (const char* word : {"--version", "-V"}) {
    const char* argv[] = {"pelm", word};
    const EarlyExit version = std::get<EarlyExit>(parse_command_line(2, argv));
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("pelm ") + PELM_VERSION + "\n");
  }
}

}  // namespace
}  // namespace pelm
