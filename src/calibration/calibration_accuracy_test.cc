// The calibration against the simulated pad's own truth: gains spread over
// ±20 %, a saturating response and noise, all from one seed.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "calibration/calibration_build.h"
#include "calibration/force_figures.h"
#include "sim/pad_model.h"

namespace pelm {
namespace {

constexpr int kFrames = 30;

// The field is worked out once and read n times. The noise engine is taken by reference, so each
// read moves it on and a later call does not repeat the same noise.
std::vector<RawFrame> frames_of(const sim::PadModel& pad, const sim::PadLoad& load, std::mt19937& noise, int n = kFrames) {
  const sim::PressureField field = sim::pressure_field(load);
  std::vector<RawFrame> frames;
  for (int i = 0; i < n; ++i) frames.push_back(pad.read(field, noise));
  return frames;
}

// The mean over the frames of what each element reads.
PressureFrame mean_pressure(const PressureMap& map, const std::vector<RawFrame>& frames) {
  // Starts from zeros and adds each frame's share. A dead element's NaN carries through to the
  // mean, so it cannot pass as a low pressure.
  PressureFrame sum{};
  for (const RawFrame& frame : frames) {
    const PressureFrame p = map.apply(frame);
    for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += p[k] / static_cast<float>(frames.size());
  }
  return sum;
}

// Calibrates a simulated pad afresh for each test from the seed given as parameter. The test
// bodies go on drawing from the same noise_ engine, so they judge the calibration by other frames
// than those it was built from.
class CalibratedPad : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  // The noise gets a seed of its own, 8, 15 and 22 for the pad seeds 1, 2 and 3.
  CalibratedPad() : pad_(GetParam(), 0.2), noise_(GetParam() * 7 + 1) {
    std::vector<LevelFrames> levels;
    for (const float kpa : {20.0F, 50.0F, 100.0F}) levels.push_back({kpa, frames_of(pad_, {.kpa = kpa}, noise_)});
    calibration_ = build_calibration(levels, {.pad_name = "sim", .date = {}});
  }
  sim::PadModel pad_;
  std::mt19937 noise_;
  Calibration calibration_;
};

// At the calibrated levels only noise should remain, so 2 % is allowed: 0.4 kPa at 20 kPa. Between
// them the straight segments cut across a curved response, hence 5 %: 1.35 kPa at 27 kPa.
TEST_P(CalibratedPad, EveryElementReadsAUniformLoadAtAndBetweenTheLevels) {
  const PressureMap map(calibration_);
  EXPECT_EQ(calibration_.dead_elements(), 0);
  struct Case {
    double kpa, tolerance;
  } cases[] = {{20, 0.02}, {50, 0.02}, {100, 0.02}, {27, 0.05}, {35, 0.05}, {42, 0.05},
               {60, 0.05}, {75, 0.05}, {90, 0.05}};
  for (const Case& c : cases) {
    const PressureFrame read = mean_pressure(map, frames_of(pad_, {.kpa = c.kpa}, noise_));
    for (std::size_t k = 0; k < read.size(); ++k) {
      EXPECT_NEAR(read[k], c.kpa, c.kpa * c.tolerance) << "element " << k << " gain " << pad_.gains()[k];
    }
  }
}

// The weights stand off whole rows and columns, so the centre has to be found between elements, to
// a tenth of a row or column. The force may be 3 % off, 0.3 N for the 10 N weight.
TEST_P(CalibratedPad, AWeightReadsItsForceAndWhereItStands) {
  const PressureMap map(calibration_);
  const sim::PadLoad weights[] = {
      {.kind = sim::PadLoad::Kind::kWeight, .newtons = 10, .row = 8.5, .col = 5.5, .radius_mm = 6},
      {.kind = sim::PadLoad::Kind::kWeight, .newtons = 5, .row = 4.3, .col = 3.6, .radius_mm = 4},
      {.kind = sim::PadLoad::Kind::kWeight, .newtons = 15, .row = 11.6, .col = 5.3, .radius_mm = 7},
      {.kind = sim::PadLoad::Kind::kWeight, .newtons = 2, .row = 6.75, .col = 8.1, .radius_mm = 3},
  };
  for (const sim::PadLoad& weight : weights) {
    SCOPED_TRACE(sim::pad_load_text(weight));
    const ForceFigures figures = force_figures(mean_pressure(map, frames_of(pad_, weight, noise_)));
    EXPECT_NEAR(figures.total_force_n, weight.newtons, weight.newtons * 0.03);
    // Asserted, not expected, because the next lines dereference the optional.
    ASSERT_TRUE(figures.centre);
    EXPECT_NEAR(figures.centre->row, weight.row, 0.1);
    EXPECT_NEAR(figures.centre->col, weight.col, 0.1);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CalibratedPad, ::testing::Values(1U, 2U, 3U));

}  // namespace
}  // namespace pelm
