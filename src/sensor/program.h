#pragma once

#include "common/program_state.h"
#include "common/step_runner.h"
#include "screen/console.h"
#include "screen/graphics.h"
#include "services/event_log.h"
#include "services/file_system.h"

namespace pelm {

class SensorLink;

// What every function of the menu works with: its state and the services
// of the machine it runs on. Passed by reference; nothing of it is global.
struct Program {
  ProgramState& state;
  Console& console;
  Graphics& graphics;
  SensorLink& sensor;
  FileSystem& files;
  StepRunner& trap;  // runs each numbered step; the error trap decides
  EventLog& log;     // the record of the run (--log)
};

}  // namespace pelm
