#pragma once

#include <sys/types.h>

namespace pelm {

// True when the character device `rdev` is a terminal the program itself
// uses: /dev/tty, its controlling terminal, or the terminal of standard
// input, output or error. Taking one of them as the sensor's line would set
// the operator's own terminal to 9600 baud raw and steal its keys.
bool is_own_terminal(dev_t rdev);

}  // namespace pelm
