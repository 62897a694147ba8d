/*
 * Tests how references are built, extended and refused, and how their keys are read and written.
 * The figures are checked once against values worked out by hand and once by comparing two routes
 * to the same reference.
 */
#include "station/reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "station/figures.h"

namespace pelm::station {
namespace {

// Draws ints and casts them, because the standard distribution does not take an 8-bit type. The
// range stays within a byte.
RawFrame random_part(std::mt19937& random) {
  std::uniform_int_distribution<int> value(0, 30);
  RawFrame frame{};
  for (std::uint8_t& cell : frame) cell = static_cast<std::uint8_t>(value(random));
  return frame;
}

void expect_close(const MeanSpread& a, const MeanSpread& b) {
  EXPECT_NEAR(a.mean, b.mean, 1e-9);
  EXPECT_NEAR(a.spread, b.spread, 1e-9);
}

// For element 0 the deviations from 20 are -10, 0 and 10: their squares sum to 200, and sqrt(200 /
// 2) = 10. Cells 0 and 5 are above 0 in each part, hence two elements of area.
TEST(Reference, MeansAndSpreadsOfTheGoodParts) {
  RawFrame a{}, b{}, c{};
  a[0] = 10, b[0] = 20, c[0] = 30;  // mean 20, spread 10
  a[5] = b[5] = c[5] = 7;           // mean 7, spread 0
  const Reference reference = build_reference("r", {a, b, c}, {}, {});
  EXPECT_EQ(reference.part_count, 3);
  expect_close(reference.elements[0], {20.0, 10.0});
  expect_close(reference.elements[5], {7.0, 0.0});
  expect_close(reference.elements[1], {0.0, 0.0});
  // The area is the comparison's: one element for each cell above 0.
  EXPECT_NEAR(reference.area.mean, 2 * 0.005041, 1e-7);
  EXPECT_EQ(reference.software_version, PELM_VERSION);
}

// Five parts extended by three must match all eight built at once. This takes the stored spreads
// back to sums of squares, so it covers Pool::of() and merge() as well as add(). The fixed seed
// repeats the same parts on each run.
TEST(Reference, PartsAddedLaterPoolAsIfAllHadBeenThereFirst) {
  std::mt19937 random(4);
  std::vector<RawFrame> first, later, all;
  for (int i = 0; i < 5; ++i) first.push_back(random_part(random));
  for (int i = 0; i < 3; ++i) later.push_back(random_part(random));
  all = first;
  all.insert(all.end(), later.begin(), later.end());
  const Reference at_once = build_reference("r", all, {}, {});
  const Reference pooled = with_parts(build_reference("r", first, {}, {}), later, {});
  EXPECT_EQ(pooled.part_count, 8);
  for (std::size_t i = 0; i < at_once.elements.size(); ++i) expect_close(pooled.elements[i], at_once.elements[i]);
  expect_close(pooled.area, at_once.area);
  expect_close(pooled.angle, at_once.angle);
  expect_close(pooled.offset, at_once.offset);
}

TEST(Reference, RefusesWhatCannotBeAReference) {
  RawFrame part{};
  // One cell in contact keeps the part from being refused as an empty pad, so the other cases fail
  // for their own reason.
  part[3] = 9;
  EXPECT_THROW(build_reference("r", {part}, {}, {}), ReferenceError);         // one part: no spread
  EXPECT_THROW(build_reference("r", {part, RawFrame{}}, {}, {}), ReferenceError);  // an empty pad
  EXPECT_THROW(build_reference("no good", {part, part}, {}, {}), ReferenceError);
  for (const auto& change : std::vector<void (*)(Limits&)>{
           [](Limits& l) { l.area_tolerance_percent = 0; }, [](Limits& l) { l.spreads = -1; },
           [](Limits& l) { l.max_outside = -1; }, [](Limits& l) { l.max_outside = 161; },
           [](Limits& l) { l.spread_floor = 0; }, [](Limits& l) { l.angle_limit_degrees = NAN; },
           [](Limits& l) { l.offset_limit_inches = -0.1F; }}) {
    Limits limits;
    // Each change spoils one limit of a default set. 161 is one more than the elements there are,
    // and NAN must fail although it is not below 0.
    change(limits);
    EXPECT_THROW(build_reference("r", {part, part}, limits, {}), ReferenceError);
  }
}

TEST(Reference, KeysAreNamesWithAnOptionalVersion) {
  EXPECT_EQ(parse_reference_key("bracket"), (ReferenceKey{"bracket", 0}));
  EXPECT_EQ(parse_reference_key("bracket-2.b_x@12"), (ReferenceKey{"bracket-2.b_x", 12}));
  // "a@1@2" splits at the first '@', leaving "1@2" as a bad version; the long number is stopped at
  // its tenth digit, before the int could overflow.
  for (const char* wrong : {"", "@1", "a b", "a@", "a@0", "a@-1", "a@1x", "a@99999999999", "a/b", "a@1@2",
                            "\x1b[2J"}) {
    EXPECT_THROW(parse_reference_key(wrong), ReferenceError) << wrong;
  }
  EXPECT_EQ(key_text({"bracket", 3}), "bracket@3");
  EXPECT_EQ(key_text({"bracket", 0}), "bracket");
}

}  // namespace
}  // namespace pelm::station
