#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "services/serial_port.h"
#include "system/poll_input_wait.h"

namespace pelm {

class ExitCleanup;
class DescriptorWait;

// A POSIX serial device (a built-in port, a USB adapter or a pseudo-terminal)
// set to the sensor's line: 9600 baud, 8 data bits, 2 stop bits, no parity,
// raw, no flow control. Every wait blocks in the descriptor wait, so a
// termination signal (or the host's interrupt) ends a read of a sensor
// that never answers.
//
// The line is held for this program alone by two locks: the terminal's
// exclusive mode (TIOCEXCL), which keeps out other opens except the
// superuser's, and an advisory lock on the device (flock), which other
// serial programs take too and which holds against the superuser as well.
class PosixSerialPort final : public SerialPort, public PolledLine {
 public:
  // Where `cleanup` is given, the line's own settings are registered there
  // while the port is open, so that an emergency end gives them back too.
  explicit PosixSerialPort(DescriptorWait& waits, ExitCleanup* cleanup = nullptr)
      : waits_(waits), cleanup_(cleanup) {}
  ~PosixSerialPort() override { close(); }
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  void open(const std::string& device) override;
  void write(std::span<const std::uint8_t> bytes) override;
  std::optional<std::uint8_t> read_byte_within(std::chrono::milliseconds limit) override;
  bool has_buffered_byte() override;
  std::size_t read_available(std::span<std::uint8_t> bytes) override;
  void discard_input() override;
  void close() override;
  bool is_open() const override { return fd_ >= 0; }
  // For a poll on the line beside other descriptors; -1 while closed. Poll
  // it only once read_available() has returned 0, since bytes already taken
  // from the driver wait in the port's own buffer.
  int descriptor() const override { return fd_; }

 private:
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;  // empty: none

  // Line error counts kept by drivers that have them (not ptys).
  struct LineErrors {
    int frame = 0, parity = 0, overrun = 0, buffer_overrun = 0, breaks = 0;
    bool operator==(const LineErrors&) const = default;
  };

  void take_device();
  void configure();
  void give_back_line();
  bool refill(Deadline deadline);
  bool refill_now();
  bool wait_readable(Deadline deadline);
  bool wait_for(short events, Deadline deadline);
  void check_line_errors();
  std::optional<LineErrors> line_errors() const;
  void require_open() const;

  DescriptorWait& waits_;
  ExitCleanup* cleanup_;
  int fd_ = -1;
  std::string device_;
  termios original_{};
  bool was_exclusive_ = false;  // found in exclusive mode: left in it on close
  std::optional<LineErrors> errors_seen_;  // empty when the driver keeps none
  std::array<std::uint8_t, 512> buffer_{};
  std::size_t next_ = 0;  // first byte of buffer_ not yet handed out
  std::size_t end_ = 0;
};

}  // namespace pelm
