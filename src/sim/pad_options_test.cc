/*
 * Runs whole command lines through parse_sensor_command_line, to check what reaches the pad's
 * options and which arguments end in UsageError.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "sim/sim_options.h"

namespace pelm::sim {
namespace {

using Args = std::vector<std::string_view>;

TEST(SensorCommandLine, TakesThePadsOptions) {
  const SensorCommandLine line = parse_sensor_command_line(
      Args{"--load", "uniform:20", "--load", "weight:10@8,5,6", "--gains", "0.1", "--next-load-on-enter", "--print-truth"});
  const PadOptions& pad = line.options.pad;
  ASSERT_EQ(pad.loads.size(), 2U);
  EXPECT_EQ(pad.loads[0].kpa, 20.0);
  EXPECT_EQ(pad.loads[1].newtons, 10.0);
  EXPECT_EQ(pad.gain_spread, 0.1);
  EXPECT_TRUE(pad.next_load_on_input);
  EXPECT_TRUE(pad.print_truth);
  // Without --gains the spread stays at the default of PadOptions.
  EXPECT_EQ(parse_sensor_command_line(Args{"--load", "uniform:5"}).options.pad.gain_spread, 0.2);
  EXPECT_FALSE(parse_sensor_command_line(Args{}).options.pad.print_truth);
}

TEST(SensorCommandLine, RefusesBadPadOptions) {
  // The rows cover a missing or unreadable value, spreads just outside the range (1 itself is
  // excluded), loads mixed with a replay or an angle, and the two switches that are refused
  // without a load.
  const Args bad[] = {
      {"--load"},   {"--load", "uniform:x"}, {"--load", "uniform:20", "--gains", "1"},
      {"--load", "uniform:20", "--gains", "-0.1"}, {"--load", "uniform:20", "--replay", "a.dat"},
      {"--load", "uniform:20", "--angle", "3"},    {"--print-truth"}, {"--next-load-on-enter"},
      {"--load", "uniform:20", "--gains"},
  };
  for (const Args& args : bad) {
    // The last argument and the count tell apart rows that begin alike.
    EXPECT_THROW(parse_sensor_command_line(args), UsageError) << args.back() << " " << args.size();
  }
}

}  // namespace
}  // namespace pelm::sim
