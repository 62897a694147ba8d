/*
 * Follows a load from its text to the force it puts on the pad. Parsing is checked with accepted,
 * rewritten and refused texts; then weights are spread over the elements, and the field's total
 * force and centre are compared with the load that was asked for.
 */
#include "sim/pad_load.h"

#include <gtest/gtest.h>

#include <variant>

namespace pelm::sim {
namespace {

// A text that fails to parse is reported, and the test goes on with a default load instead of
// ending in a variant exception.
PadLoad load_of(std::string_view text) {
  auto parsed = parse_pad_load(text);
  if (const auto* why = std::get_if<std::string>(&parsed)) ADD_FAILURE() << text << ": " << *why;
  return std::get_if<PadLoad>(&parsed) ? std::get<PadLoad>(parsed) : PadLoad{};
}

TEST(PadLoad, ReadsBothKindsAndRefusesTheRest) {
  EXPECT_EQ(load_of("uniform:20"), (PadLoad{.kpa = 20.0}));
  EXPECT_EQ(load_of("weight:10@8.5,5.25,6"),
            (PadLoad{.kind = PadLoad::Kind::kWeight, .newtons = 10, .row = 8.5, .col = 5.25, .radius_mm = 6}));
  EXPECT_EQ(pad_load_text(load_of("weight:10@8.5,5.25,6")), "weight:10@8.5,5.25,6");
  EXPECT_EQ(pad_load_text(load_of("uniform:12.5")), "uniform:12.5");
  // Some of these are well-formed numbers refused for their range: row 0 lies before the border at
  // 0.5 and column 11 beyond the one at 10.5.
  for (const char* bad : {"uniform:", "uniform:-1", "uniform:1e9", "uniform:nan", "uniform:20kPa", "weight:10",
                          "weight:10@8,5", "weight:10@8,5,6,7", "weight:10@0,5,6", "weight:10@8,11,6",
                          "weight:-1@8,5,6", "weight:10@8,5,0", "weight:10@8,5,1000", "disc:10", ""}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(parse_pad_load(bad))) << bad;
  }
}

// The element's first moment, summed, over the force: where the field's
// centre of force lies, in element coordinates.
std::pair<double, double> centre_of(const PressureField& field) {
  double sum = 0, rows = 0, cols = 0;
  for (int k = 0; k < Frame::kDataCells; ++k) {
    sum += field[k];
    // The index runs along the rows: k = 23 is row 3, column 4.
    rows += field[k] * (k / Frame::kDataCols + 1);
    cols += field[k] * (k % Frame::kDataCols + 1);
  }
  return {rows / sum, cols / sum};
}

TEST(PadLoad, AWeightPutsItsForceOnTheElementsUnderItsDisc) {
  struct Case {
    const char* load;
    double force;  // what reaches the pad
  } cases[] = {
      {"weight:10@8.5,5.5,6", 10.0},  {"weight:4@3.2,2.7,3", 4.0},  {"weight:25@12.4,7.5,5", 25.0},
      {"weight:10@0.5,0.5,6", 10.0 / 4},  // a quarter of the disc on the pad, at its corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    const PadLoad load = load_of(c.load);
    const PressureField field = pressure_field(load);
    // The wide margin is for the disc at the corner, whose force comes straight from the sampling.
    EXPECT_NEAR(field_force_n(field), c.force, c.force * 0.08);
    // True only for discs wholly on the pad. Their field was scaled to the weight, so just
    // floating-point error is left.
    if (c.force == load.newtons) {
      EXPECT_NEAR(field_force_n(field), c.force, 1e-9);
      const auto [row, col] = centre_of(field);
      // Scaling every element by one factor does not move the centre, so the sampling error still
      // shows here and the margin is wider than for the force.
      EXPECT_NEAR(row, load.row, 0.02);
      EXPECT_NEAR(col, load.col, 0.02);
    }
  }
  const PressureField even = pressure_field(load_of("uniform:20"));
  for (const double kpa : even) EXPECT_EQ(kpa, 20.0);
  EXPECT_NEAR(field_force_n(even), 20.0 * 160 * kPitchMm * kPitchMm / 1000.0, 1e-9);
}

}  // namespace
}  // namespace pelm::sim
