#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calibration/calibrate_recordings.h"
#include "commands/command.h"
#include "live/calibrate_session.h"

namespace pelm {

// `pelm calibrate`: at a terminal with the sensor, or from recordings
// without either.
CommandRow calibrate_row();

// What a calibrate command line asks for: one of the two ways.
struct CalibrateRequest {
  std::optional<CalibrateOptions> interactive;
  std::optional<RecordingsCalibration> recordings;
  std::string output;
};

// The words of calibrate's own options as given.
struct CalibrateWords {
  std::string output, pad, levels, frames, weight;
  std::vector<std::string> level_recordings;  // KPA=RECORDING each
  bool scale_to_weight = false;
  bool output_given = false, pad_given = false, levels_given = false, frames_given = false, weight_given = false;
};

// Raises UsageError. `source_given` says whether --port or --simulate was.
CalibrateRequest calibrate_request(const CalibrateWords& words, bool source_given);

// The request a calibrate command was given, for tests of the command
// line; null for any other command.
const CalibrateRequest* calibrate_request_of(const Command& command);

}  // namespace pelm
