#pragma once

#include <stdexcept>
#include <string>

#include "commands/command.h"
#include "live/live.h"
#include "live/record.h"

namespace pelm {

// `pelm live` and `pelm record`: their rows of the command table. Live
// needs the terminal; record only the sensor, and tells how it ended on
// standard error as it goes.
CommandRow live_row();
CommandRow record_row();

// The options a live or record command was given, for tests of the command
// line; null for any other command.
const LiveOptions* live_request(const Command& command);
const RecordOptions* record_request(const Command& command);

// The words of their own options as given; `given` flags say which were.
struct LiveWords {
  std::string replay, speed, scale, tare, calibration;
  bool replay_given = false, speed_given = false, scale_given = false, tare_given = false, calibration_given = false;
};
struct RecordWords {
  std::string frames, output, calibration;
  bool frames_given = false, output_given = false, calibration_given = false;
};

// Raise UsageError. `source` is what SOURCE, --timeout and --log gave;
// `source_given` whether --port or --simulate was given at all.
LiveOptions live_options(const LiveWords& words, const Options& source, bool source_given);
RecordOptions record_options(const RecordWords& words, const Options& source);

}  // namespace pelm
