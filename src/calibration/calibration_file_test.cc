/*
 * Checks that a calibration survives being written as JSON and read back, that damaged text is
 * refused, and that raw frames build into the right means, dead elements and weight scaling. The
 * file tests start from one sample calibration and a FakeFileSystem, whose block size and commit
 * failure they set to reach edge cases. The build tests fill frames with one value, so the
 * expected results can be worked out by hand.
 */
#include "calibration/calibration_file.h"

#include <gtest/gtest.h>

#include <string>

#include "calibration/calibration_build.h"
#include "common/error.h"
#include "fakes/fake_file_system.h"

namespace pelm {
namespace {

// The quotes in the pad name need escaping in JSON, and fractions such as 0.98765 must come back
// as the same float for the equality test to hold. Element 17 is dead and gives the refusal cases
// their null line.
Calibration sample() {
  Calibration c;
  c.pad_name = "left pad \"A\"";
  c.date = "2026-12-22T14:03:07.123+01:00";
  c.software_version = "1.0.0";
  c.levels = {{20, 30}, {50, 30}, {100.5F, 29}};
  c.threshold_counts = 2;
  c.scale = 0.98765F;
  c.weight = WeightCheck{10, 10.125F, 30};
  for (std::size_t k = 0; k < c.elements.size(); ++k) {
    const float gain = 1.0F + static_cast<float>(k) / 1000.0F;
    c.elements[k].counts = {31.25F * gain, 70.5F * gain, 120.0F / 3.0F * 3.0F * gain};
  }
  c.elements[17].counts = {};
  return c;
}

// The file's text with one piece replaced, to see what the reader makes of it.
std::string changed(const std::string& text, const std::string& from, const std::string& to) {
  std::string copy = text;
  // Replaces the first match alone. A piece that is not found fails the test, since unchanged text
  // would be a good calibration.
  const std::size_t at = copy.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) copy.replace(at, from.size(), to);
  return copy;
}

TEST(CalibrationFile, ReadsBackExactlyWhatWasWrittenUnderItsId) {
  FakeFileSystem files;
  const Calibration written = sample();
  write_calibration(files, "cal.json", written);
  files.block_size = 7;  // the lines read in small pieces
  const Calibration read = read_calibration(files, "cal.json");
  EXPECT_EQ(read, written);
  EXPECT_EQ(read.dead_elements(), 1);
  const std::string& text = files.files.at("cal.json");
  EXPECT_NE(text.find("\"id\": \"" + calibration_id(written) + "\""), std::string::npos);
  EXPECT_EQ(calibration_id(written).size(), 16U);

  // Half a count at one level of one element is enough to change the id.
  Calibration other = written;
  other.elements[3].counts[1] += 0.5F;
  EXPECT_NE(calibration_id(other), calibration_id(written));
  other = written;
  other.weight.reset();
  EXPECT_EQ(parse_calibration(calibration_json(other)), other);
}

TEST(CalibrationFile, RefusesWhatIsNoCalibration) {
  const std::string good = calibration_json(sample());
  const std::string id = calibration_id(sample());
  // Among the cases: without the 20 kPa level, two levels face three counts per element; 10 kPa
  // after 20 breaks the rising order; 300 and 256 exceed what a byte can read; [1, 2] is one count
  // short; dropping the null line leaves 159 elements; a second "pad" key and a second document
  // after the first are refused too.
  const std::string cases[] = {
      "",
      "[1, 2]",
      changed(good, "\"scale\": 0.98765", "\"scale\": 0.98766"),  // content without its id
      changed(good, id, "0000000000000000"),
      changed(good, "pelm calibration 1", "pelm calibration 2"),
      changed(good, "\"levels\": [{\"kpa\": 20, \"frames\": 30}, ", "\"levels\": ["),
      changed(good, "\"kpa\": 50", "\"kpa\": 10"),
      changed(good, "\"frames\": 29", "\"frames\": 2.5"),
      changed(good, "\"threshold_counts\": 2", "\"threshold_counts\": 300"),
      changed(good, "\"scale\": 0.98765", "\"scale\": 0"),
      changed(good, "left pad", "left\\u0007pad"),
      changed(good, "left pad", std::string(200, 'x')),
      changed(good, "2026-12-22T14", "2026-13-22T14"),
      changed(good, "  null,", "  [1, 2],"),
      changed(good, "  null,", "  [1, 2, 256],"),
      changed(good, "  null,\n", ""),
      changed(good, "\"pad\"", "\"pad\": 1, \"pad\""),
      good + good,
  };
  for (const std::string& text : cases) {
    try {
      parse_calibration(text);
      ADD_FAILURE() << "read:\n" << text.substr(0, 400);
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kIllegalFunctionCall);
      // Searching backwards from position 0 can match only at the start, so this tests for the
      // prefix.
      EXPECT_EQ(std::string(e.what()).rfind("not a calibration: ", 0), 0U) << e.what();
    }
  }
}

TEST(CalibrationFile, NamesTheFileItCouldNotReadAndStopsAtItsSize) {
  FakeFileSystem files;
  files.files["big.json"] = std::string(kLargestCalibrationFile + 10, ' ');
  files.files["bad.json"] = "{\"format\": 1}";
  for (const char* name : {"big.json", "bad.json", "none.json"}) {
    try {
      read_calibration(files, name);
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  // A commit that fails must raise and leave no file behind, not even a partial one.
  files.fail_commit = 61;
  EXPECT_THROW(write_calibration(files, "out.json", sample()), Error);
  EXPECT_EQ(files.files.count("out.json"), 0U);
}

TEST(CalibrationBuild, MeansEachLevelSortsTheLevelsAndMarksTheDead) {
  RawFrame low{}, high{}, high2{};
  low.fill(30);
  high.fill(100);
  high2.fill(102);
  low[5] = high[5] = high2[5] = 0;  // never responds
  low[6] = 1, high[6] = 2, high2[6] = 2;  // only noise
  // The levels go in as 80 then 20 and must come out rising. Frames of 100 and 102 average to 101
  // at 80 kPa.
  const Calibration c = build_calibration({{80, {high, high2}}, {20, {low}}}, {.pad_name = "p", .date = "d"});
  ASSERT_EQ(c.levels.size(), 2U);
  EXPECT_EQ(c.levels[0], (CalibrationLevel{20, 1}));
  EXPECT_EQ(c.levels[1], (CalibrationLevel{80, 2}));
  EXPECT_EQ(c.elements[0].counts, (std::vector<float>{30, 101}));
  EXPECT_TRUE(c.elements[5].dead());
  EXPECT_TRUE(c.elements[6].dead());
  EXPECT_EQ(c.dead_elements(), 2);
  EXPECT_EQ(c.software_version, PELM_VERSION);

  const WeightCheck check = check_weight(c, 1.0F, {low});
  // Counts of 30 are what the 158 live elements read at 20 kPa, so the force is 158 * 20 * 3.2523
  // / 1000, about 10.28 N.
  EXPECT_NEAR(check.measured_n, 158 * 20 * 3.2523F / 1000, 1e-3);
  const Calibration scaled = scaled_to_weight(c, check);
  EXPECT_NEAR(check_weight(scaled, 1.0F, {low}).measured_n, 1.0F, 1e-5);
  // The stored check is the one taken before scaling, so it still tells the 10.28 N first
  // measured.
  EXPECT_EQ(scaled.weight, check);
}

TEST(CalibrationBuild, RefusesTooLittleToCalibrateWith) {
  RawFrame f{};
  f.fill(50);
  const std::vector<std::vector<LevelFrames>> bad = {
      {{20, {f}}},                     // one level
      {{20, {f}}, {20, {f}}},          // one level twice
      {{20, {f}}, {50, {}}},           // no frames
      {{0, {f}}, {50, {f}}},           // no pressure
      {{20, {f}}, {1e5F, {f}}},        // beyond any rig
  };
  for (const auto& levels : bad) EXPECT_THROW(build_calibration(levels, {}), CalibrationError);
  EXPECT_THROW(build_calibration({{20, {f}}, {50, {f}}}, {.pad_name = "a\x1b[2Jb", .date = {}}), CalibrationError);
  const Calibration c = build_calibration({{20, {f}}, {50, {f}}}, {});
  EXPECT_THROW(check_weight(c, 0.0F, {f}), CalibrationError);
  EXPECT_THROW(check_weight(c, 5.0F, {}), CalibrationError);
  // An all-zero frame measures 0 N, and no factor can bring that up to 5 N.
  RawFrame none{};
  EXPECT_THROW(scaled_to_weight(c, check_weight(c, 5.0F, {none})), CalibrationError);
}

}  // namespace
}  // namespace pelm
