/*
 * Checks the area limits of one reference, then the two capability figures for means at the
 * centre, off centre and outside the band, and none for a spread of 0.
 */
#include "station/capability.h"

#include <gtest/gtest.h>

namespace pelm::station {
namespace {

TEST(Capability, CpAndCpkAgainstTheReferencesAreaLimits) {
  Reference reference;
  reference.area = {0.35, 0.001};
  // 5 % of 0.35 is 0.0175, which gives the limits 0.3325 and 0.3675.
  reference.limits.area_tolerance_percent = 5.0F;
  const AreaLimits limits = area_limits(reference);
  EXPECT_NEAR(limits.lower, 0.3325, 1e-9);
  EXPECT_NEAR(limits.upper, 0.3675, 1e-9);
  struct Case {
    double mean, spread;
    double cp, cpk;
  } cases[] = {
      {0.35, 0.005, 0.035 / 0.03, 0.0175 / 0.015},  // centred
      {0.36, 0.005, 0.035 / 0.03, 0.0075 / 0.015},  // off towards the upper limit
      {0.33, 0.005, 0.035 / 0.03, -0.0025 / 0.015},  // its mean outside the band
  };
  for (const Case& c : cases) {
    // The count of 10 and the 9 passes do not enter the figures. Cp stays the same in all three
    // cases since it ignores the mean, while Cpk turns negative once the mean leaves the band.
    const std::optional<Capability> found = capability({{"r", 1}, 10, 9, {c.mean, c.spread}}, reference);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->cp, c.cp, 1e-9);
    EXPECT_NEAR(found->cpk, c.cpk, 1e-9);
  }
  EXPECT_FALSE(capability({{"r", 1}, 1, 1, {0.35, 0.0}}, reference));
}

}  // namespace
}  // namespace pelm::station
