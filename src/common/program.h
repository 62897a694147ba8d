#pragma once

#include "common/program_state.h"

namespace pelm {

class Console;
class ErrorTrap;
class FileSystem;
class Graphics;
class SensorLink;

// What every function of the program works with: its state and the services
// of the machine it runs on. Passed by reference; nothing of it is global.
struct Program {
  ProgramState& state;
  Console& console;
  Graphics& graphics;
  SensorLink& sensor;
  FileSystem& files;
  ErrorTrap& trap;
};

}  // namespace pelm
