/*
 * Feeds argument lists to parse_live_command and parse_record_command, whose result holds either
 * the options or an EarlyExit with a status and text. Accepted lines are mostly compared as whole
 * option structs, so an option that disturbs another field shows up as well. Refused lines are
 * checked for the usage status, a telling phrase and the usage text at the end.
 */
#include "control/live_command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pelm {
namespace {

using Args = std::vector<std::string>;

TEST(LiveCommandLine, TakesEveryOption) {
  const struct {
    // Each case edits a default LiveOptions, so it names just the fields its arguments should
    // change; the empty list expects the defaults.
    Args args;
    std::function<void(LiveOptions&)> expect;
  } cases[] = {
      {{}, [](LiveOptions&) {}},
      {{"--port", "/dev/ttyUSB0"}, [](LiveOptions& o) { o.port = "/dev/ttyUSB0"; }},
      {{"--port=/dev/ttyUSB1"}, [](LiveOptions& o) { o.port = "/dev/ttyUSB1"; }},
      {{"/dev/ttyACM0"}, [](LiveOptions& o) { o.port = "/dev/ttyACM0"; }},
      {{"--simulate", "--scale", "auto"}, [](LiveOptions& o) {
         o.simulate = true;
         // The expected scale comes from parse_color_scale too, so this compares the stored scale
         // and does not test how the word is read.
         o.scale = *parse_color_scale("auto");
       }},
      {{"--replay", "a.csv", "--speed", "2.5"}, [](LiveOptions& o) {
         o.replay = "a.csv";
         o.speed = 2.5;
       }},
      {{"--scale=255", "--tare", "10", "--timeout", "0"}, [](LiveOptions& o) {
         o.scale = *parse_color_scale("255");
         o.tare_frames = 10;
         o.timeout_seconds = 0;
       }},
  };
  for (const auto& c : cases) {
    LiveOptions expected;
    c.expect(expected);
    const auto parsed = parse_live_command(c.args);
    // ASSERT, because std::get on the next line would throw if the result held an EarlyExit.
    ASSERT_TRUE(std::holds_alternative<LiveOptions>(parsed)) << testing::PrintToString(c.args);
    EXPECT_EQ(std::get<LiveOptions>(parsed), expected) << testing::PrintToString(c.args);
  }
}

TEST(RecordCommandLine, TakesEveryOption) {
  const auto parsed = parse_record_command({"--simulate", "-n", "100", "-o", "x.csv", "--timeout=2"});
  ASSERT_TRUE(std::holds_alternative<RecordOptions>(parsed));
  RecordOptions expected;
  expected.simulate = true;
  expected.frames = 100;
  expected.output = "x.csv";
  expected.timeout_seconds = 2;
  EXPECT_EQ(std::get<RecordOptions>(parsed), expected);
  const auto plain = parse_record_command({"/dev/ttyUSB0", "--output", "y.csv"});
  ASSERT_TRUE(std::holds_alternative<RecordOptions>(plain));
  EXPECT_EQ(std::get<RecordOptions>(plain).port, "/dev/ttyUSB0");
  // An absent count stays empty and is not 0, which the table of wrong uses expects to be refused.
  EXPECT_FALSE(std::get<RecordOptions>(plain).frames.has_value());
}

TEST(LiveCommandLine, WrongUseIsAUsageErrorThatSaysWhat) {
  const struct {
    bool record;
    Args args;
    // A fragment of the message, searched for anywhere in the error text. For --tare, "-3" is
    // expected to count as a missing value, while "3.5" is taken as a value and refused as a
    // number.
    const char* says;
  } cases[] = {
      {false, {"--bogus"}, "unknown option '--bogus'"},
      {false, {"--port"}, "option --port needs a value"},
      {false, {"--port="}, "option --port needs a value"},
      {false, {"--simulate", "--port", "/dev/ttyS1"}, "one source only"},
      {false, {"--replay", "a.csv", "/dev/ttyS1"}, "one source only"},
      {false, {"--speed", "2"}, "--speed is for --replay only"},
      {false, {"--replay", "a.csv", "--speed", "0"}, "--speed needs a number above 0"},
      {false, {"--scale", "hot"}, "--scale needs fixed, auto or a top value above 0, not 'hot'"},
      {false, {"--tare", "-3"}, "option --tare needs a value"},
      {false, {"--tare", "3.5"}, "--tare needs a number, not '3.5'"},
      {false, {"--timeout", "x"}, "--timeout needs a number"},
      {false, {"--simulate=yes"}, "--simulate takes no value"},
      {true, {"--simulate"}, "-o FILE is needed"},
      {true, {"-o", "x.csv", "-n", "0"}, "-n needs a number of frames from 1 up"},
      {true, {"-o", "x.csv", "--replay", "a.csv"}, "unknown option '--replay'"},
      {true, {"-o", "x.csv", "--tare", "3"}, "unknown option '--tare'"},
  };
  for (const auto& c : cases) {
    // `exit` is null when the parser accepted the line. The ASSERT then leaves this lambda only,
    // so the remaining cases still run.
    const auto check = [&](const EarlyExit* exit, const std::string& usage) {
      ASSERT_NE(exit, nullptr) << testing::PrintToString(c.args);
      EXPECT_EQ(exit->status, kUsageError);
      EXPECT_NE(exit->err.find(c.says), std::string::npos) << exit->err;
      EXPECT_TRUE(exit->err.ends_with(usage));
    };
    if (c.record) {
      const auto parsed = parse_record_command(c.args);
      // get_if points into `parsed`, which therefore has to be a named variable that outlives the
      // check.
      check(std::get_if<EarlyExit>(&parsed), record_usage_text());
    } else {
      const auto parsed = parse_live_command(c.args);
      check(std::get_if<EarlyExit>(&parsed), live_usage_text());
    }
  }
  // Help also comes back as an EarlyExit, but with status 0 and its text in `out` instead of
  // `err`.
  const auto help = parse_live_command({"--help"});
  EXPECT_EQ(std::get<EarlyExit>(help).status, 0);
  EXPECT_EQ(std::get<EarlyExit>(help).out, live_usage_text());
}

}  // namespace
}  // namespace pelm
