#pragma once

#include <cstdint>
#include <string>

#include "common/frame.h"
#include "platform/serial_port.h"

namespace pelm {

class StepRunner;
struct Program;

// The sensor's one-command protocol (common/sensor_line.h): a scan request,
// answered by one byte per element.
class SensorLink {
 public:
  SensorLink(SerialPort& port, std::string device) : port_(port), device_(std::move(device)) {}

  void open() { port_.open(device_); }
  // Discards input already waiting, so a reply cut short can never shift the
  // next frame, then sends one request.
  void send_request();
  std::uint8_t read_byte() { return port_.read_byte(); }
  // True when the next byte is already there (see SerialPort).
  bool has_buffered_byte() { return port_.has_buffered_byte(); }
  void close() { port_.close(); }
  bool is_open() const { return port_.is_open(); }
  const std::string& device() const { return device_; }

 private:
  SerialPort& port_;
  std::string device_;
};

// Steps 1230 to 1290: opens the port, sends one request and reads and drops
// the 160 bytes of the reply. False when the scan ended with a reported error.
bool startup_scan(Program& program);
// The same with only what the scan uses. With `reply`, the bytes are kept
// there as a frame instead of dropped, for the commands that take one frame
// this way without a screen.
bool startup_scan(SensorLink& link, StepRunner& steps, Frame* reply = nullptr);

}  // namespace pelm
