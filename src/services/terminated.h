#pragma once

#include <stdexcept>

namespace pelm {

// Thrown out of a wait when the operator or the system asks the program to
// end (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP); main catches it, the terminal is restored
// on the way out, and the program exits with 128 + signal.
struct Terminated : std::runtime_error {
  explicit Terminated(int sig) : std::runtime_error("terminated by signal"), signal(sig) {}
  int signal;
};

}  // namespace pelm
