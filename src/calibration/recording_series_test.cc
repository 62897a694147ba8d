/*
 * Writes recordings through RecordingWriter into a fake file system and reads them back as series,
 * with and without a calibration. A short recording checks the values of single samples, and a
 * long one checks the thinning.
 */
#include "calibration/recording_series.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "fakes/fake_file_system.h"
#include "storage/recording.h"

namespace pelm {
namespace {

void record(FakeFileSystem& files, int frames, const std::string& calibration = {}) {
  RecordingWriter writer(files, "r.csv", Existing::kReplace, calibration);
  LocalTime at{};
  for (int n = 0; n < frames; ++n) {
    RawFrame raw{};
    // The remainder keeps the count between 40 and 239, within a byte.
    raw[0] = static_cast<std::uint8_t>(n % 200 + 40);  // r1c1
    raw[159] = 40;                                     // r16c10
    writer.write({at, raw});
    at.utc += std::chrono::milliseconds(200);
  }
}

TEST(RecordingSeries, TimeTotalAndCentreOfEachFrameCountsOrForce) {
  FakeFileSystem files;
  record(files, 3, "0123456789abcdef");
  const RecordingSeries counts = recording_series(files, "r.csv", nullptr);
  ASSERT_EQ(counts.samples.size(), 3U);
  EXPECT_EQ(counts.calibration_in_file, "0123456789abcdef");
  EXPECT_DOUBLE_EQ(counts.samples[2].seconds, 0.4);
  EXPECT_DOUBLE_EQ(counts.samples[2].total, 42 + 40);
  EXPECT_DOUBLE_EQ(*counts.samples[0].row, 8.5);  // two equal corners

  Calibration c;
  c.levels = {{10, 1}, {20, 1}};
  for (ElementCounts& e : c.elements) e.counts = {40, 80};
  const RecordingSeries force = recording_series(files, "r.csv", &c);
  // 40 counts stand for 10 kPa here, so two elements give 20 * 3.2523 / 1000, about 0.065 N. Equal
  // pressure in columns 1 and 10 puts the centre at 5.5.
  EXPECT_NEAR(force.samples[0].total, 2 * 10 * 3.2523 / 1000, 1e-5);
  EXPECT_DOUBLE_EQ(*force.samples[0].col, 5.5);
}

TEST(RecordingSeries, ALongRecordingIsThinnedToABoundEvenly) {
  FakeFileSystem files;
  // These 24581 frames fill the series twice, at frames 8191 and 16382, so the stride ends at 4.
  // That leaves 6146 samples, 0.8 s apart.
  const int frames = 3 * static_cast<int>(RecordingSeries::kMostSamples) + 5;
  record(files, frames);
  const RecordingSeries series = recording_series(files, "r.csv", nullptr);
  EXPECT_EQ(series.frames, frames);
  EXPECT_LT(series.samples.size(), RecordingSeries::kMostSamples);
  EXPECT_GT(series.samples.size(), RecordingSeries::kMostSamples / 4);
  const double step = series.samples[1].seconds - series.samples[0].seconds;
  for (std::size_t i = 1; i < series.samples.size(); ++i) {
    ASSERT_NEAR(series.samples[i].seconds - series.samples[i - 1].seconds, step, 1e-6) << i;
  }
  // The header is good but the row under it is no frame, so the error comes from the content.
  files.files["bad.csv"] = recording_header() + "\nx\n";
  EXPECT_THROW(recording_series(files, "bad.csv", nullptr), Error);
}

}  // namespace
}  // namespace pelm
