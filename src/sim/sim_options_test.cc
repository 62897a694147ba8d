/*
 * Checks the way from command line words to options: what given words set, what stays unset
 * without them, and which uses end in a UsageError. make_frame_source is not called, so a.dat and
 * b.dat need no files behind them.
 */
#include "sim/sim_options.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace pelm::sim {
namespace {

using Args = std::vector<std::string_view>;

TEST(SensorCommandLine, TakesEveryOption) {
  const SensorCommandLine line = parse_sensor_command_line(
      Args{"--angle", "-12.5", "--offset", "2", "--fast", "--silent", "--hangup-after", "100", "--seed", "9", "--link", "dev"});
  EXPECT_EQ(line.options.angle_deg, -12.5);
  EXPECT_EQ(line.options.offset_rows, 2.0);
  EXPECT_TRUE(line.options.fast);
  EXPECT_TRUE(line.options.silent);
  EXPECT_EQ(line.options.hangup_after, 100u);
  EXPECT_EQ(line.options.seed, 9u);
  EXPECT_EQ(line.options.link, "dev");
  EXPECT_FALSE(line.help);

  const SensorCommandLine replay = parse_sensor_command_line(Args{"--replay", "a.dat", "b.dat", "--fast"});
  EXPECT_EQ(replay.replay_files, (std::vector<std::string>{"a.dat", "b.dat"}));
  EXPECT_TRUE(replay.options.fast);
  EXPECT_TRUE(parse_sensor_command_line(Args{"--help"}).help);
  EXPECT_FALSE(parse_sensor_command_line(Args{}).options.hangup_after.has_value());
  EXPECT_TRUE(parse_sensor_command_line(Args{"-h"}).help);
  EXPECT_EQ(parse_sensor_command_line(Args{"--seed", "3", "--seed", "4"}).options.seed, 4u);
}

TEST(SensorCommandLine, RejectsBadUse) {
  // Both ways a value goes missing are here: at the end of the line, and before another option, as
  // in --hangup-after --fast. --angle 90 fails because the limit itself is excluded, and "5deg"
  // because a number must fill the whole word.
  const Args bad[] = {
      {"--bogus"},          {"--angle"},         {"--angle", "x"},           {"--angle", "90"},
      {"--angle", "5deg"},  {"--offset", "40"},  {"--hangup-after", "-1"},   {"--seed", "1.5"},
      {"--replay"},         {"--replay", "--fast"}, {"--replay", "a.dat", "--angle", "3"},
      {"--fast=1"},         {"stray"},           {"--seed"},                 {"--hangup-after", "--fast"},
  };
  for (const Args& args : bad) {
    EXPECT_THROW(parse_sensor_command_line(args), UsageError) << args.front() << " " << args.size();
  }
}

}  // namespace
}  // namespace pelm::sim
