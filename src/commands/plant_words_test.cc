/*
 * Tests how PlantWords settles its values from the line, the configuration and a calibration, and
 * which values it refuses. Each test goes through checked, which binds to a fake binder and runs
 * check as a command would, then looks at the fields, at what prepare returns or at the UsageError
 * raised. Nothing connects to the broker, whose URL only has to parse.
 */
#include "commands/plant_words.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "calibration/calibration.h"
#include "calibration/calibration_file.h"
#include "fakes/fake_option_binder.h"

namespace pelm {
namespace {

using Given = std::map<std::string, std::string>;
// Giving this URL is what turns the link on; tests that leave it out cover the link being off.
constexpr const char* kBroker = "mqtt://127.0.0.1:1883";

// The words bound and checked as a command of the plant does it.
PlantWords checked(Given given, const Options& defaults = {}) {
  PlantWords words;
  FakeOptionBinder binder(std::move(given), defaults);
  words.bind(binder);
  // The rate and wait must be bound before check, which skips the options whose bind call was not
  // made.
  words.bind_rate(binder);
  words.bind_wait(binder);
  words.check(binder);
  return words;
}

Calibration calibration_of(const std::string& pad_name) {
  Calibration calibration;
  calibration.pad_name = pad_name;
  return calibration;
}

// Each row adds or changes one source of the name, so a wrong order of precedence shows up as the
// wrong device.
TEST(PlantWords, ThePadIsNamedByPadThenTheCalibrationThenTheConfigurationThenPad) {
  const struct {
    // An empty optional means --pad was not given, or that there is no calibration; an empty
    // string in calibrated means a calibration that has no pad name. The two take different paths
    // through prepare.
    std::optional<std::string> pad_option;
    std::string configured;
    std::optional<std::string> calibrated;
    std::string device;
  } cases[] = {
      {{}, "", {}, "pad"},
      {{}, "left", {}, "left"},
      {{}, "left", "bench pad 2", "bench pad 2"},
      {{}, "left", "", "left"},  // a calibration without a name names nothing
      {"right", "left", "bench pad 2", "right"},
  };
  for (const auto& c : cases) {
    Given given{{"--mqtt", kBroker}};
    if (c.pad_option) given["--pad"] = *c.pad_option;
    Options defaults;
    defaults.pad = c.configured;
    PlantWords words = checked(given, defaults);
    const std::optional<Calibration> calibration =
        c.calibrated ? std::optional<Calibration>(calibration_of(*c.calibrated)) : std::nullopt;
    // No value means prepare had no objection and the command may go on.
    EXPECT_FALSE(words.prepare(calibration ? &*calibration : nullptr, "live").has_value());
    EXPECT_EQ(words.device, c.device);
    EXPECT_EQ(words.calibration_id, calibration ? calibration_id(*calibration) : "");
    // Checks that the settled values reach the link's options too, not just the fields of
    // PlantWords.
    const plant::PlantLinkOptions link = words.link_options("line-3", "bracket@2", "pelm.db");
    EXPECT_EQ(link.device, c.device);
    EXPECT_EQ(link.facts.calibration, words.calibration_id);
    EXPECT_EQ(link.facts.reference, "bracket@2");
  }
}

// The slash is legal in the calibration itself and matters only once the name has to serve as a
// device, so the refusal comes from prepare and not from check.
TEST(PlantWords, ACalibrationWhosePadNameCannotBeATopicEndsTheRunAsBadUsage) {
  PlantWords words = checked({{"--mqtt", kBroker}});
  const Calibration calibration = calibration_of("left/right");
  const std::optional<CommandOutput> ended = words.prepare(&calibration, "station");
  // An ASSERT, because the lines after it read through the optional and must not run when it is
  // empty.
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->status, kStatusUsage);
  EXPECT_EQ(ended->err,
            "pelm station: the calibration's pad name 'left/right' cannot name a device on the plant (it holds /, + "
            "or #): --pad gives one\n");
  // --pad names it instead; without the link the name does not matter.
  EXPECT_FALSE(checked({{"--mqtt", kBroker}, {"--pad", "left"}}).prepare(&calibration, "station").has_value());
  EXPECT_FALSE(checked({}).prepare(&calibration, "station").has_value());
}

TEST(PlantWords, TheRateIsAnyNumberOfFramesASecondTheLineCanCarry) {
  // Without the option the rate is the line's exact most, not the two-place figure of the usage
  // words.
  EXPECT_DOUBLE_EQ(checked({{"--mqtt", kBroker}}).frames_per_second, line::kMostFramesPerSecond);
  EXPECT_DOUBLE_EQ(checked({{"--mqtt", kBroker}, {"--mqtt-rate", "0.01"}}).frames_per_second, 0.01);
  // 5.19 is the figure the usage words show, so this pins that the figure shown is itself
  // accepted.
  EXPECT_DOUBLE_EQ(checked({{"--mqtt", kBroker}, {"--mqtt-rate", "5.19"}}).frames_per_second, 5.19);
  EXPECT_DOUBLE_EQ(checked({{"--mqtt", kBroker}, {"--mqtt-rate", "2"}}).frames_per_second, 2.0);
}

TEST(PlantWords, WordsThatCannotBeAreUsageErrors) {
  // The 5.19 is written out here, so a change of the line's rate has to be carried into these
  // texts.
  const std::string rate_needs = "--mqtt-rate needs a number of frames a second from 0.01 to 5.19, not '";
  const std::string pad_needs = "--pad needs a pad name: up to 64 printable characters, no spaces, /, + or #, not '";
  // The rows sit close to the limits where there is one: 0.009 is just under 0.01, 5.2 just over
  // 5.19, and 65 letters one more than a pad's name may have. "nan" and "5Hz" cover text that
  // partly or wholly reads as a number, and the escape character must come back in printable form.
  const struct {
    Given given;
    std::string says;
  } cases[] = {
      {{{"--mqtt-rate", "0"}}, rate_needs + "0'"},
      {{{"--mqtt-rate", "0.009"}}, rate_needs + "0.009'"},
      {{{"--mqtt-rate", "-2"}}, rate_needs + "-2'"},
      {{{"--mqtt-rate", "5.2"}}, rate_needs + "5.2'"},  // above the line's 5.19...
      {{{"--mqtt-rate", "10"}}, rate_needs + "10'"},
      {{{"--mqtt-rate", "1e300"}}, rate_needs + "1e300'"},
      {{{"--mqtt-rate", "nan"}}, rate_needs + "nan'"},
      {{{"--mqtt-rate", "inf"}}, rate_needs + "inf'"},
      {{{"--mqtt-rate", "5Hz"}}, rate_needs + "5Hz'"},
      {{{"--mqtt-rate", ""}}, rate_needs + "'"},
      {{{"--pad", "left/right"}}, pad_needs + "left/right'"},
      {{{"--pad", "left+"}}, pad_needs + "left+'"},
      {{{"--pad", "#"}}, pad_needs + "#'"},
      {{{"--pad", "two words"}}, pad_needs + "two words'"},
      {{{"--pad", ""}}, pad_needs + "'"},
      {{{"--pad", std::string(65, 'p')}}, pad_needs + std::string(65, 'p') + "'"},
      {{{"--pad", "a\x1b[2J"}}, pad_needs + "a\\x1b[2J'"},
      {{{"--mqtt-wait", "-1"}}, "--mqtt-wait needs a number of seconds from 0 to 3600, not '-1'"},
      {{{"--group", "press#1"}}, "--group needs a name without /, + or #"},
      {{{"--mqtt", "http://broker"}}, "--mqtt: "},
  };
  for (const auto& c : cases) {
    Given given = c.given;
    // emplace leaves an existing key alone, so the row with its own --mqtt keeps its bad URL and
    // the others get one that parses.
    given.emplace("--mqtt", kBroker);
    try {
      (void)checked(given);
      // Reached only when check accepted the words. The failure is recorded and the loop goes on
      // to the remaining rows.
      ADD_FAILURE() << "taken: " << testing::PrintToString(c.given);
    } catch (const UsageError& e) {
      // Only the start of the message is compared, so the --mqtt row does not depend on the words
      // of the URL parser.
      EXPECT_EQ(std::string(e.what()).substr(0, c.says.size()), c.says) << testing::PrintToString(c.given);
    }
  }
}

// The same name, "line/3", is refused with the link on and accepted with it off.
TEST(PlantWords, AStationNameOnThePlantIsATopicPart) {
  const PlantWords on = checked({{"--mqtt", kBroker}});
  EXPECT_NO_THROW(on.check_station("line-3"));
  EXPECT_THROW(on.check_station("line/3"), UsageError);
  EXPECT_THROW(on.check_station("line+3"), UsageError);
  EXPECT_NO_THROW(checked({}).check_station("line/3"));  // the history alone takes it
}

}  // namespace
}  // namespace pelm
