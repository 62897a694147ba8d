#pragma once

#include <stdexcept>
#include <string>

#include "control/commands.h"
#include "control/live.h"
#include "control/record.h"

namespace pelm {

// `pelm live` and `pelm record` on the command line. They take SOURCE as
// the commands do, but run on a machine of their own (a terminal for live,
// a line at a time for record) rather than the commands' batch machine, so
// they stand beside the command table: the parser registers these entries
// for their usage and help, and hands their own words to the functions
// below.
const CommandEntry& live_command();
const CommandEntry& record_command();

// The words of their own options as given; `given` flags say which were.
struct LiveWords {
  std::string replay, speed, scale, tare;
  bool replay_given = false, speed_given = false, scale_given = false, tare_given = false;
};
struct RecordWords {
  std::string frames, output;
  bool frames_given = false, output_given = false;
};

// A wrong value or combination, in words for the usage error.
struct LiveUsageProblem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raise LiveUsageProblem. `source` is what SOURCE, --timeout and --log gave;
// `source_given` whether --port or --simulate was given at all.
LiveOptions live_options(const LiveWords& words, const Options& source, bool source_given);
RecordOptions record_options(const RecordWords& words, const Options& source);

}  // namespace pelm
