#pragma once

#include "sensor/program.h"
#include "control/menu.h"

namespace pelm {

// Steps 1030 to 1360: the title screen, the start-up scan of the sensor and
// the key that leads to the menu ("i" opens the help text first).
void run_startup(Program& program, const MenuTable& menu);

// The whole run: start-up, then the menu until choice 6.
void run_program(Program& program, const MenuTable& menu);

}  // namespace pelm
