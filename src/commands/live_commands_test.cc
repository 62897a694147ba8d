/*
 * Checks how live and record command lines are parsed, without running either command. Lines go
 * through parse_command_line, and the result is either a command, whose options are compared with
 * the expected ones, or an EarlyExit with a status and text. Accepted and refused lines are mostly
 * kept in tables, so a new case is one more row.
 */
#include "commands/live_commands.h"

#include <gtest/gtest.h>

#include "support/command_lines.h"

#include <functional>
#include <string>
#include <vector>

#include "commands/command_line_parser.h"

namespace pelm {
namespace {

using Args = std::vector<std::string>;

// Each row pairs a command line with a function that changes only the fields this line should
// change in a default LiveOptions. The whole structs are compared, so an option that spills into
// another field fails too.
TEST(LiveCommandLine, LiveTakesSourceReplayScaleAndTare) {
  const struct {
    Args args;
    std::function<void(LiveOptions&)> expect;
  } cases[] = {
      {{"live"}, [](LiveOptions&) {}},
      {{"live", "--port", "/dev/ttyUSB0", "--timeout", "2"}, [](LiveOptions& o) {
         o.source.port = "/dev/ttyUSB0";
         o.source.timeout_seconds = 2;
       }},
      {{"live", "--simulate", "--scale", "auto"}, [](LiveOptions& o) {
         o.source.simulate = true;
         o.scale = *parse_color_scale("auto");
       }},
      {{"live", "--replay", "a.csv", "--speed", "2.5"}, [](LiveOptions& o) {
         o.replay = "a.csv";
         o.speed = 2.5;
       }},
      {{"live", "--replay", "a.csv", "--speed", "0.01"}, [](LiveOptions& o) {
         // The two ends of the speed range, 0.01 here and 100 in the next row, are themselves
         // allowed.
         o.replay = "a.csv";
         o.speed = 0.01;
       }},
      {{"live", "--replay", "a.csv", "--speed", "100"}, [](LiveOptions& o) {
         o.replay = "a.csv";
         o.speed = 100;
       }},
      {{"live", "--mqtt", "mqtt://127.0.0.1:1883", "--mqtt-rate", "0.5"}, [](LiveOptions& o) { o.plant_rate = 0.5; }},
      {{"live", "--scale=255", "--tare", "10", "--timeout=0"}, [](LiveOptions& o) {
         // The "=" form of an option is tried here, beside the form with a space in the rows
         // above.
         o.scale = *parse_color_scale("255");
         o.tare_frames = 10;
         o.source.timeout_seconds = 0;
       }},
  };
  for (const auto& c : cases) {
    LiveOptions expected;
    c.expect(expected);
    const CommandLine parsed = parse_command_line(c.args);
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_TRUE((live_request_of(parsed) != nullptr)) << testing::PrintToString(c.args);
    EXPECT_EQ((*live_request_of(parsed)), expected) << testing::PrintToString(c.args);
  }
}

// pelm.conf's broker is for the pad's frames: a replay goes on without it.
TEST(LiveCommandLine, TheConfiguredBrokerStandsNotInAReplaysWay) {
  // Stands in for the settings read from the configuration and is passed as the parser's defaults.
  Options configured;
  configured.mqtt = "mqtt://127.0.0.1:1883";
  // The same replay with --mqtt on the command line is refused, as a row in the table of wrong
  // uses shows.
  EXPECT_NE(live_request_of(parse_command_line({"live", "--replay", "a.csv"}, configured)), nullptr);
  // The rate is accepted without --mqtt, as the broker comes from the configured options.
  EXPECT_NE(live_request_of(parse_command_line({"live", "--mqtt-rate", "1"}, configured)), nullptr);
}

// Three lines: one compared as a whole, one for the plant rate and one for the long spellings.
TEST(LiveCommandLine, RecordTakesSourceFramesAndTheFile) {
  const CommandLine parsed = parse_command_line({"record", "--simulate", "-n", "100", "-o", "x.csv", "--timeout=2"});
  ASSERT_TRUE((record_request_of(parsed) != nullptr));
  RecordOptions expected;
  expected.source.simulate = true;
  expected.source.timeout_seconds = 2;
  expected.frames = 100;
  expected.output = "x.csv";
  EXPECT_EQ((*record_request_of(parsed)), expected);
  const CommandLine sending =
      parse_command_line({"record", "-o", "x.csv", "--mqtt", "mqtt://127.0.0.1:1883", "--mqtt-rate", "1.5"});
  ASSERT_TRUE((record_request_of(sending) != nullptr));
  EXPECT_EQ((*record_request_of(sending)).plant_rate, 1.5);
  const CommandLine plain = parse_command_line({"record", "--port=/dev/ttyUSB0", "--output", "y.csv"});
  ASSERT_TRUE((record_request_of(plain) != nullptr));
  EXPECT_EQ((*record_request_of(plain)).source.port, "/dev/ttyUSB0");
  // Without -n the count must be absent, not zero, since an absent count means recording until
  // Ctrl-C.
  EXPECT_FALSE((*record_request_of(plain)).frames.has_value());
}

// Each row gives a piece of the message that must appear, not all of it. The speed rows cover text
// that is no number, numbers outside the range, and "nan" and "inf", which parse but must still be
// refused with the same words.
TEST(LiveCommandLine, WrongUseIsAUsageErrorWithTheCommandsUsage) {
  const struct {
    Args args;
    const char* says;
  } cases[] = {
      {{"live", "--bogus"}, "unknown option '--bogus'"},
      {{"live", "/dev/ttyS1"}, "unexpected argument '/dev/ttyS1'"},
      {{"live", "--replay"}, "--replay needs a recording"},
      {{"live", "--replay", "a.csv", "--simulate"}, "--replay plays a recording: no --port or --simulate with it"},
      {{"live", "--speed", "2"}, "--speed is for --replay"},
      {{"live", "--replay", "a.csv", "--speed", "0"}, "--speed needs a number from 0.01 to 100, not '0'"},
      {{"live", "--replay", "a.csv", "--speed", "fast"}, "--speed needs a number from 0.01 to 100, not 'fast'"},
      {{"live", "--replay", "a.csv", "--speed", "1e-300"}, "--speed needs a number from 0.01 to 100, not '1e-300'"},
      {{"live", "--replay", "a.csv", "--speed", "100.5"}, "--speed needs a number from 0.01 to 100, not '100.5'"},
      {{"live", "--replay", "a.csv", "--speed", "nan"}, "--speed needs a number from 0.01 to 100, not 'nan'"},
      {{"live", "--replay", "a.csv", "--speed", "inf"}, "--speed needs a number from 0.01 to 100, not 'inf'"},
      {{"live", "--scale", "hot"}, "--scale takes fixed, auto or a top value above 0, not 'hot'"},
      {{"live", "--tare", "3.5"}, "--tare needs a number of frames, 0 to 100000, not '3.5'"},
      {{"live", "--tare", "200000"}, "--tare needs a number of frames"},
      {{"record", "--simulate"}, "record needs -o and the file to write"},
      {{"record", "-o", "x.csv", "-n", "0"}, "-n needs a number of frames from 1 up, not '0'"},
      {{"record", "-o", "x.csv", "--replay", "a.csv"}, "unknown option '--replay'"},
      {{"record", "-o", "x.csv", "--tare", "3"}, "unknown option '--tare'"},
      {{"live", "--replay", "a.csv", "--mqtt", "mqtt://127.0.0.1:1883"},
       "--mqtt sends the pad's frames: not with --replay"},
      {{"live", "--mqtt", "mqtt://127.0.0.1:1883", "--mqtt-rate", "6"},
       "--mqtt-rate needs a number of frames a second from 0.01 to 5.19, not '6'"},
      {{"record", "-o", "x.csv", "--mqtt", "mqtt://127.0.0.1:1883", "--mqtt-rate", "0"},
       "--mqtt-rate needs a number of frames a second from 0.01 to 5.19, not '0'"},
      {{"record", "-o", "x.csv", "--mqtt", "mqtt://127.0.0.1:1883", "--mqtt-wait", "1"}, "unknown option '--mqtt-wait'"},
      {{"--simulate", "record", "-o", "x.csv"}, "--simulate goes after the command"},
  };
  for (const auto& c : cases) {
    const CommandLine parsed = parse_command_line(c.args);
    // An ASSERT, since std::get below throws if the line was accepted.
    ASSERT_TRUE(std::holds_alternative<EarlyExit>(parsed)) << testing::PrintToString(c.args);
    const EarlyExit& exit = std::get<EarlyExit>(parsed);
    EXPECT_EQ(exit.status, kUsageError);
    EXPECT_NE(exit.err.find(c.says), std::string::npos) << exit.err;
    // The last row puts --simulate before the command, so the command's name is the second word
    // there. The usage shown must still be that of the command.
    const std::string command = c.args[0] == "--simulate" ? c.args[1] : c.args[0];
    EXPECT_NE(exit.err.find("usage: pelm " + command), std::string::npos) << exit.err;
  }
  // Help is an EarlyExit as well, but with status 0 and its text in out rather than err.
  const EarlyExit help = std::get<EarlyExit>(parse_command_line({"record", "--help"}));
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: pelm record [SOURCE] [-n N] -o FILE"), std::string::npos) << help.out;
  // The line break is part of the match, so this also holds the wrapping of the exit status text
  // in place.
  EXPECT_NE(help.out.find("3 the sensor was\nlost or the file cannot be written"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace pelm
