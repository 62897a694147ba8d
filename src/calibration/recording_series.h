#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration.h"

namespace pelm {

class FileSystem;

// A recording over time, for a plot: per frame its time from the first,
// its total force in newtons under a calibration (else the sum of its
// counts) and its centre of force (else the centre of its counts) in
// element coordinates. However long the recording, at most kMostSamples
// are kept: when they fill, every second one goes and from then on only
// every second frame is taken, and so on.
struct RecordingSample {
  double seconds = 0.0;
  double total = 0.0;
  std::optional<double> row, col;
};

struct RecordingSeries {
  static constexpr std::size_t kMostSamples = 8192;
  std::vector<RecordingSample> samples;
  long frames = 0;                 // all the recording holds
  std::string calibration_in_file;  // the id the recording names; empty for none
};

// Raises pelm::Error for the file and what it holds, naming it.
RecordingSeries recording_series(FileSystem& files, const std::string& path, const Calibration* calibration);

}  // namespace pelm
