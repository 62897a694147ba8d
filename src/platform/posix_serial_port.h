#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/serial_port.h"

namespace pelm {

class ExitCleanup;
class SignalWatch;

// A POSIX serial device (a built-in port, a USB adapter or a pseudo-terminal)
// set to the sensor's line: 9600 baud, 8 data bits, 2 stop bits, no parity,
// raw, no flow control. Every wait blocks in the signal watch, so a
// termination signal ends a read of a sensor that never answers.
class PosixSerialPort final : public SerialPort {
 public:
  // Where `cleanup` is given, the line's own settings are registered there
  // while the port is open, so that an emergency end gives them back too.
  explicit PosixSerialPort(SignalWatch& signals, ExitCleanup* cleanup = nullptr)
      : signals_(signals), cleanup_(cleanup) {}
  ~PosixSerialPort() override { close(); }
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  void open(const std::string& device) override;
  void write(std::span<const std::uint8_t> bytes) override;
  std::uint8_t read_byte() override;
  bool has_buffered_byte() override;
  void discard_input() override;
  void close() override;
  bool is_open() const override { return fd_ >= 0; }

 private:
  // Line error counts kept by drivers that have them (not ptys).
  struct LineErrors {
    int frame = 0, parity = 0, overrun = 0, buffer_overrun = 0, breaks = 0;
    bool operator==(const LineErrors&) const = default;
  };

  void configure(const std::string& device);
  void refill();
  void wait_readable();
  void wait_for(short events);
  void check_line_errors();
  std::optional<LineErrors> line_errors() const;
  void require_open() const;

  SignalWatch& signals_;
  ExitCleanup* cleanup_;
  int fd_ = -1;
  termios original_{};
  std::optional<LineErrors> errors_seen_;  // empty when the driver keeps none
  std::array<std::uint8_t, 512> buffer_{};
  std::size_t next_ = 0;  // first byte of buffer_ not yet handed out
  std::size_t end_ = 0;
};

}  // namespace pelm
