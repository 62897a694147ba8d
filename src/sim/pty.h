#pragma once

#include <string>

namespace pelm::sim {

// A pseudo-terminal pair for the simulated sensor: the sensor serves on the
// master, the program opens the slave's device like any serial port. The
// slave is raw from the start, so nothing written to the master is echoed
// back before the program has set the line up.
class Pty {
 public:
  // Throws std::system_error when no pair can be had.
  static Pty open_raw();

  Pty(Pty&& other) noexcept;
  Pty& operator=(Pty&& other) noexcept;
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  ~Pty();

  // Non-blocking; -1 once closed.
  int master() const { return master_; }
  // Held open by whoever serves the master: while one slave descriptor is
  // open, the program may close and reopen the device without the master
  // seeing a hang-up.
  int slave() const { return slave_; }
  const std::string& slave_path() const { return slave_path_; }

  void close_master();
  void close_slave();

 private:
  Pty(int master, int slave, std::string slave_path);
  void close_both();

  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

}  // namespace pelm::sim
