/*
 * Checks the simulated pad from its random gains through to the JSON that describes it. PadModel
 * is tried alone first, then behind PressedPad with a real pipe as its input, and last through
 * truth_json, whose text is parsed back. The noise-free ideal_counts is the yardstick: noisy
 * readings are held to bounds around it, while gains and truth are compared exactly. Seeds are
 * fixed, so a run repeats the one before it.
 */
#include "sim/pad_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "json/json_reader.h"

namespace pelm::sim {
namespace {

TEST(PadModel, GainsSpreadAsToldAndComeFromTheSeed) {
  const PadModel pad(7, 0.2);
  const auto [least, most] = std::minmax_element(pad.gains().begin(), pad.gains().end());
  EXPECT_GE(*least, 0.8);
  EXPECT_LE(*most, 1.2);
  // 0.85 cuts off an eighth of the range 0.8 to 1.2, so about 20 of the 160 gains should fall
  // below it.
  EXPECT_LT(*least, 0.85);  // the spread is used, not only its middle
  EXPECT_GT(*most, 1.15);
  EXPECT_EQ(PadModel(7, 0.2).gains(), pad.gains());
  EXPECT_NE(PadModel(8, 0.2).gains(), pad.gains());
  const PadModel even(7, 0.0);
  for (const double gain : even.gains()) EXPECT_EQ(gain, 1.0);
}

TEST(PadModel, TheResponseSaturatesAndReadsWithNoiseHeldToAByte) {
  const PadModel pad(3, 0.2);
  // Twice the pressure gives less than twice the counts, and never past 255.
  for (std::size_t k = 0; k < 160; ++k) {
    // With a gain of 1, 50 kPa gives about 68 counts and 100 kPa about 119, short of the doubled
    // 137.
    EXPECT_LT(pad.ideal_counts(k, 100.0), 2 * pad.ideal_counts(k, 50.0));
    EXPECT_GT(pad.ideal_counts(k, 100.0), pad.ideal_counts(k, 50.0));
    // Even a gain of 0.8 makes the exponent -50 here, so the result rounds to the full scale
    // itself; the slack only forgives rounding.
    EXPECT_LT(pad.ideal_counts(k, 1e4), 255.0 + 1e-9);
  }
  std::mt19937 noise(1);
  PressureField field{};
  field.fill(50.0);
  double sum = 0, spread = 0;
  int frames = 400;
  for (int n = 0; n < frames; ++n) {
    const RawFrame frame = pad.read(field, noise);
    sum += frame[17];
    // Measured from the ideal value and not from the sample mean, so a constant offset would widen
    // it too.
    spread += std::pow(frame[17] - pad.ideal_counts(17, 50.0), 2);
  }
  // The mean of 400 readings strays by about 0.76 / 20 = 0.04 counts, so 0.15 leaves almost four
  // times that.
  EXPECT_NEAR(sum / frames, pad.ideal_counts(17, 50.0), 0.15);
  // 0.29 is 1 / sqrt(12), the deviation of a rounding error spread evenly over one count.
  EXPECT_NEAR(std::sqrt(spread / frames), std::hypot(0.7, 0.29), 0.15);  // the noise and the rounding
  field.fill(0.0);
  const RawFrame idle = pad.read(field, noise);
  EXPECT_LE(*std::max_element(idle.begin(), idle.end()), 3);  // a floor of noise, clamped at 0
  field.fill(1e4);
  const RawFrame full = pad.read(field, noise);
  EXPECT_GE(*std::min_element(full.begin(), full.end()), 250);
}

TEST(PressedPad, ALineOnItsInputMovesToTheNextLoadAndTheLastStays) {
  PadOptions options;
  options.loads = {{.kpa = 0.0}, {.kpa = 100.0}};
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  PressedPad pad(5, options, input[0]);
  const RawFrame idle = pad.next();
  EXPECT_LE(*std::max_element(idle.begin(), idle.end()), 3);
  ASSERT_EQ(write(input[1], "\n\n", 2), 2);  // one more than there are loads
  const RawFrame pressed = pad.next();
  // The weakest gain, 0.8, still gives about 100 counts at 100 kPa, which leaves 10 for noise.
  EXPECT_GE(*std::min_element(pressed.begin(), pressed.end()), 90);
  EXPECT_EQ(pad.load().kpa, 100.0);
  // With the write end closed the pipe reads as end of input, which must not disturb the load in
  // place.
  close(input[1]);
  const RawFrame after_end = pad.next();
  EXPECT_GE(*std::min_element(after_end.begin(), after_end.end()), 90);
  close(input[0]);
}

TEST(PadTruth, TellsGainsLoadsAndTheCountsBeforeNoise) {
  const PadModel pad(2, 0.2);
  const PadLoad weight{.kind = PadLoad::Kind::kWeight, .newtons = 5, .row = 8, .col = 5, .radius_mm = 4};
  const JsonValue truth = parse_json(truth_json(pad, {{.kpa = 20.0}, weight}));
  const auto& gains = truth.find("gains")->items();
  ASSERT_EQ(gains.size(), 160U);
  // The truth is written to a single's digits.
  const auto single = [](const JsonValue& value) { return static_cast<float>(value.as_number()); };
  EXPECT_EQ(single(gains[33]), static_cast<float>(pad.gains()[33]));
  const auto& loads = truth.find("loads")->items();
  ASSERT_EQ(loads.size(), 2U);
  EXPECT_EQ(loads[0].find("load")->as_string(), "uniform:20");
  EXPECT_EQ(loads[0].find("centre"), nullptr);
  EXPECT_EQ(loads[1].find("load")->as_string(), "weight:5@8,5,4");
  EXPECT_EQ(loads[1].find("centre")->items()[1].as_number(), 5.0);
  EXPECT_NEAR(loads[1].find("total_force_n")->as_number(), 5.0, 1e-5);
  const PressureField field = pressure_field(weight);
  // Element 74 lies under the weight's centre: (8 - 1) * 10 + (5 - 1).
  EXPECT_EQ(single(loads[1].find("pressure_kpa")->items()[74]), static_cast<float>(field[74]));
  EXPECT_EQ(single(loads[1].find("counts")->items()[74]), static_cast<float>(pad.ideal_counts(74, field[74])));
}

}  // namespace
}  // namespace pelm::sim
