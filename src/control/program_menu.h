#pragma once

#include "control/menu.h"

namespace pelm {

// The main menu with the program's own functions behind it.
MenuTable program_menu();

}  // namespace pelm
