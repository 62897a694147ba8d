/*
 * Checks the force figures against values worked out by hand, for a frame with three pressed
 * elements and for one with no pressure. Each frame also holds a NaN, which must not reach the
 * figures.
 */
#include "calibration/force_figures.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelm {
namespace {

// Takes row and column from 1, as the figures tell them: row 3, column 2 is index 21.
float& at(PressureFrame& p, int row, int col) { return p[static_cast<std::size_t>((row - 1) * 10 + col - 1)]; }

TEST(ForceFigures, ForcePeakCentreAndAreaOfAFrame) {
  PressureFrame p{};
  at(p, 3, 2) = 100.0F;
  at(p, 3, 4) = 300.0F;
  at(p, 9, 9) = 300.0F;  // the peak's second place: the first in row order is told
  at(p, 10, 1) = std::numeric_limits<float>::quiet_NaN();  // dead
  const ForceFigures f = force_figures(p);
  // 700 kPa on elements of 3.2523 mm² each
  EXPECT_NEAR(f.total_force_n, 700.0F * 0.071F * 0.071F * 645.16F / 1000.0F, 1e-5);
  EXPECT_NEAR(f.total_force_n, 2.2766F, 1e-4);
  EXPECT_EQ(f.peak_kpa, 300.0F);
  EXPECT_EQ(f.peak_row, 3);
  EXPECT_EQ(f.peak_col, 4);
  ASSERT_TRUE(f.centre);
  // Row 3 holds 400 kPa and row 9 holds 300, so the row is 3900/700, about 5.57; the column is
  // 4100/700, about 5.86.
  EXPECT_FLOAT_EQ(f.centre->row, (3 * 400.0F + 9 * 300.0F) / 700.0F);
  EXPECT_FLOAT_EQ(f.centre->col, (2 * 100.0F + 4 * 300.0F + 9 * 300.0F) / 700.0F);
  EXPECT_FLOAT_EQ(f.centre->down_in, (f.centre->row - 1) * 0.071F);
  EXPECT_FLOAT_EQ(f.centre->across_mm, (f.centre->col - 1) * 0.071F * 25.4F);
  EXPECT_EQ(f.contact_elements, 3);
  EXPECT_FLOAT_EQ(f.contact_area_sq_in, 3 * 0.005041F);
  EXPECT_NEAR(f.contact_area_mm2, 3 * 3.2523F, 1e-3);
}

TEST(ForceFigures, NoPressureHasNoCentreAndNoPeak) {
  PressureFrame p{};
  // Were the NaN added in, the total would be NaN and not equal 0.
  at(p, 1, 1) = std::numeric_limits<float>::quiet_NaN();
  const ForceFigures f = force_figures(p);
  EXPECT_EQ(f.total_force_n, 0.0F);
  EXPECT_FALSE(f.centre);
  EXPECT_EQ(f.peak_row, 0);
  EXPECT_EQ(f.contact_elements, 0);
  // The first element's centre is the origin of the distances.
  const CentreOfForce origin = centre_at(1, 1);
  EXPECT_EQ(origin.down_in, 0.0F);
  EXPECT_EQ(origin.across_mm, 0.0F);
  EXPECT_FLOAT_EQ(centre_at(16, 10).down_in, 15 * 0.071F);
}

}  // namespace
}  // namespace pelm
