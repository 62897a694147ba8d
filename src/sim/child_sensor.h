#pragma once

#include <sys/types.h>

#include <string>

#include "sim/sim_options.h"

namespace pelm::sim {

// A simulated sensor serving in a child process, for running the program
// without a sensor. Stopping it (or destroying it) ends the child and waits
// for it; the child also ends by itself when the program dies.
class ChildSensor {
 public:
  ChildSensor(pid_t pid, std::string device) : pid_(pid), device_(std::move(device)) {}
  ChildSensor(ChildSensor&& other) noexcept;
  ChildSensor& operator=(ChildSensor&& other) noexcept;
  ChildSensor(const ChildSensor&) = delete;
  ChildSensor& operator=(const ChildSensor&) = delete;
  ~ChildSensor() { stop(); }

  // The device to open as the sensor port.
  const std::string& device() const { return device_; }
  pid_t pid() const { return pid_; }
  void stop();

 private:
  pid_t pid_ = -1;
  std::string device_;
};

// Forks the simulated sensor. Call it before the terminal is taken over: the
// child never touches the terminal, stdout or stderr. Throws
// std::system_error when no pseudo-terminal or process can be had.
ChildSensor start_child(const SimOptions& options);

}  // namespace pelm::sim
