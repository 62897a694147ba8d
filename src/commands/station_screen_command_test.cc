/*
 * Runs argument lists through parse_command_line and examines the outcome, which is either a
 * station command, compared by its request and its needs, or an EarlyExit with a status and a
 * text. The tests themselves call neither prepare() nor run(), so the references and databases
 * named here need not exist.
 */
#include "commands/station_screen_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_lines.h"

namespace pelm {
namespace {

using Args = std::vector<std::string>;

// Null both for a line that gave no command and for one that gave another command, so the tests
// assert on it before they dereference it.
const StationRequest* station_request_of(const CommandLine& line) {
  const Command* command = command_of(line);
  return command != nullptr ? station_request(*command) : nullptr;
}

TEST(StationCommandLine, TakesTheReferenceSourceAndTheStationsWords) {
  const struct {
    Args args;
    // Sets just the fields that the words should change. It is applied to a default request and
    // the whole request is compared, so a word that also disturbs some other field fails the case.
    void (*expect)(StationRequest&);
  } cases[] = {
      {{"station", "--reference", "bracket"}, [](StationRequest& r) { r.reference = "bracket"; }},
      {{"station", "--reference=bracket@2", "--auto", "--port", "/dev/ttyUSB0", "--timeout", "1"},
       [](StationRequest& r) {
         // The request keeps the text as typed; name and version are split only in the command's
         // own key.
         r.reference = "bracket@2";
         r.screen.watch_pad = true;
         r.source.port = "/dev/ttyUSB0";
         r.source.timeout_seconds = 1;
       }},
      {{"station", "--reference", "arm", "--part-id", "S-0099", "--station", "line-3", "--db", "shift.db", "--simulate"},
       [](StationRequest& r) {
         r.reference = "arm";
         r.screen.part_id = "S-0099";
         r.station = "line-3";
         r.db = "shift.db";
         r.source.simulate = true;
       }},
      {{"station", "--reference", "arm", "--display", "window"}, [](StationRequest& r) {
         r.reference = "arm";
         r.display = "window";
       }},
  };
  for (const auto& c : cases) {
    StationRequest expected;
    c.expect(expected);
    const CommandLine parsed = parse_command_line(c.args);
    // An ASSERT, because the next line dereferences the pointer; it ends the whole test, not just
    // this case.
    ASSERT_NE(station_request_of(parsed), nullptr) << testing::PrintToString(c.args);
    EXPECT_EQ(*station_request_of(parsed), expected) << testing::PrintToString(c.args);
    const CommandNeeds needs = command_of(parsed)->needs();
    // Holds for the window case too: the window comes in addition to the terminal, not in its
    // place.
    EXPECT_TRUE(needs.terminal);
    EXPECT_EQ(needs.window, expected.display == "window");
    EXPECT_TRUE(needs.sensor);
    EXPECT_EQ(needs.source, expected.source);
  }
}

TEST(StationCommandLine, TheConfiguredDisplayHoldsUnlessTheLineNamesOne) {
  Options configured;
  configured.display = "window";
  const CommandLine in_window = parse_command_line({"station", "--reference", "arm"}, configured);
  ASSERT_NE(station_request_of(in_window), nullptr);
  EXPECT_TRUE(command_of(in_window)->needs().window);
  // The word "terminal" equals the built-in default and must still beat the configured "window".
  // The choice therefore has to rest on whether the option was given, not on whether its value
  // differs from the default.
  const CommandLine in_terminal = parse_command_line({"station", "--reference", "arm", "--display", "terminal"}, configured);
  ASSERT_NE(station_request_of(in_terminal), nullptr);
  EXPECT_FALSE(command_of(in_terminal)->needs().window);
}

TEST(StationCommandLine, WrongUseIsAUsageErrorWithTheCommandsUsage) {
  // Some rows break a rule of check(), such as the missing --reference, and others hold options
  // this command does not have. All must end alike, with the usage status, the complaint and the
  // command's usage. The id of 65 characters is one past the limit of 64.
  const struct {
    Args args;
    // A fragment looked for anywhere in the error text, so the words around it are free to change.
    const char* says;
  } cases[] = {
      {{"station"}, "station needs --reference NAME"},
      {{"station", "--reference"}, "--reference needs a reference"},
      {{"station", "--reference", "no good"}, "no reference name"},
      {{"station", "--reference", "arm@x"}, "'x' is no version"},
      {{"station", "--reference", "arm", "--part-id", "two words"}, "--part-id must be 1 to 64 printable characters"},
      {{"station", "--reference", "arm", "--part-id", std::string(65, 'x')}, "--part-id must be 1 to 64"},
      {{"station", "--reference", "arm", "--station", "a\tb"}, "a station name must be 1 to 64"},
      {{"station", "--reference", "arm", "part.dat"}, "unexpected argument 'part.dat'"},
      {{"station", "--reference", "arm", "--json"}, "unknown option '--json'"},
      {{"station", "--reference", "arm", "--display", "sixel"}, "--display takes one of terminal, window"},
      {{"station", "--reference", "arm", "--station", "line/3", "--mqtt", "mqtt://127.0.0.1:1883"},
       "a station name on the plant holds no /, + or #"},
      {{"station", "--reference", "arm", "--mqtt", "mqtt://127.0.0.1:1883", "--pad", "a b"}, "--pad needs a pad name"},
      {{"station", "--reference", "arm", "--mqtt", "mqtt://127.0.0.1:1883", "--mqtt-rate", "2"},
       "unknown option '--mqtt-rate'"},  // inspections are sent, not frames
      {{"station", "--reference", "arm", "--mqtt", "mqtt://127.0.0.1:1883", "--mqtt-wait", "2"},
       "unknown option '--mqtt-wait'"},  // the screen never waits for the broker
      {{"--simulate", "station", "--reference", "arm"}, "--simulate goes after the command"},
  };
  for (const auto& c : cases) {
    const CommandLine parsed = parse_command_line(c.args);
    // Must hold before std::get below, which throws when the variant holds a command instead.
    ASSERT_TRUE(std::holds_alternative<EarlyExit>(parsed)) << testing::PrintToString(c.args);
    const EarlyExit& exit = std::get<EarlyExit>(parsed);
    EXPECT_EQ(exit.status, kUsageError);
    EXPECT_NE(exit.err.find(c.says), std::string::npos) << exit.err;
    // Repeats the start of the arguments text in the command's row, so rewording that start means
    // changing this line too.
    EXPECT_NE(exit.err.find("usage: pelm station --reference NAME[@V]"), std::string::npos) << exit.err;
  }
}

}  // namespace
}  // namespace pelm
