#pragma once

#include "common/program_state.h"

namespace pelm {

class Console;
class EventLog;
class FileSystem;
class Graphics;
class SensorLink;
class StepRunner;

// What every function of the program works with: its state and the services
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
