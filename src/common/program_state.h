#pragma once

#include "common/frame.h"

namespace pelm {

// What the program keeps for the whole run: the latest frame, scanned or
// loaded, and the value of the last accepted menu entry (0 before the first).
struct ProgramState {
  Frame frame;
  float menu_choice = 0.0F;
};

}  // namespace pelm
