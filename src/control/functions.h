#pragma once

#include "control/menu.h"

namespace pelm {

// The program's own functions behind the menu.
MenuFunctions program_functions();

}  // namespace pelm
