/*
 * Reads a recording frame by frame into a bounded series of samples. Each frame is counted, but
 * only those Thinned wants are worked out, through the PressureMap when a calibration is given and
 * from the raw counts otherwise. Errors from reading are raised again with the path in them.
 */
#include "calibration/recording_series.h"

#include <chrono>

#include "calibration/force_figures.h"
#include "common/error.h"
#include "storage/recording.h"

namespace pelm {
namespace {

// The counts' own sum and centre, for a recording without a calibration.
RecordingSample counted(const RawFrame& raw) {
  RecordingSample sample;
  double sum = 0.0, rows = 0.0, cols = 0.0;
  for (std::size_t k = 0; k < raw.size(); ++k) {
    sum += raw[k];
    rows += raw[k] * static_cast<double>(k / Frame::kDataCols + 1);
    cols += raw[k] * static_cast<double>(k % Frame::kDataCols + 1);
  }
  sample.total = sum;
  // With no counts at all there is no centre, and row and col stay empty.
  if (sum > 0.0) sample.row = rows / sum, sample.col = cols / sum;
  return sample;
}

RecordingSample pressed(const PressureMap& map, const RawFrame& raw) {
  const ForceFigures figures = force_figures(map.apply(raw));
  RecordingSample sample;
  sample.total = figures.total_force_n;
  if (figures.centre) sample.row = figures.centre->row, sample.col = figures.centre->col;
  return sample;
}

// Keeps every `stride`-th frame, and halves what it keeps when it is full.
class Thinned {
 public:
  bool wants(long frame) const { return frame % stride_ == 0; }
  void add(const RecordingSample& sample, std::vector<RecordingSample>& samples) {
    samples.push_back(sample);
    if (samples.size() < RecordingSeries::kMostSamples) return;
    std::size_t kept = 0;
    // Sample i holds frame i * stride, so the even places hold the multiples of the doubled
    // stride. At 8192 samples 4096 stay, up to frame 8190, and the next one taken is 8192, which
    // keeps the spacing even.
    for (std::size_t i = 0; i < samples.size(); i += 2) samples[kept++] = samples[i];
    samples.resize(kept);
    stride_ *= 2;
  }

 private:
  long stride_ = 1;
};

}  // namespace

RecordingSeries recording_series(FileSystem& files, const std::string& path, const Calibration* calibration) {
  RecordingSeries series;
  const std::unique_ptr<PressureMap> map = calibration ? std::make_unique<PressureMap>(*calibration) : nullptr;
  try {
    RecordingReader reader(files, path);
    std::optional<LocalTime> first;
    Thinned thinned;
    while (const std::optional<RecordedFrame> frame = reader.next()) {
      if (!first) first = frame->time;
      if (series.calibration_in_file.empty()) series.calibration_in_file = frame->calibration;
      // The old value is the frame's index from 0, so the first frame is always kept and samples
      // start at 0 seconds. The count goes up for dropped frames as well.
      if (thinned.wants(series.frames++)) {
        RecordingSample sample = map ? pressed(*map, frame->values) : counted(frame->values);
        sample.seconds = std::chrono::duration<double>(frame->time.utc - first->utc).count();
        thinned.add(sample, series.samples);
      }
    }
  } catch (const RecordingError& e) {
    throw Error(kIllegalFunctionCall, path + ": " + e.what());
  } catch (const Error& e) {
    throw Error(e.code(), naming(path, e.what()));
  }
  return series;
}

}  // namespace pelm
