#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/frame.h"
#include "services/event_log.h"
#include "services/serial_port.h"

namespace pelm {

class StepRunner;
struct Program;

// What the link needs beside its port.
struct LinkSettings {
  // A reply that stops this long fails with error 24; zero waits for ever.
  std::chrono::milliseconds reply_timeout = std::chrono::seconds(5);
  // Puts plain words on the operator's message line ("" clears it).
  std::function<void(std::string_view)> tell;
  // Where opens, closes and scans are recorded.
  EventLog& log = no_event_log();
};

// The sensor's one-command protocol (common/sensor_line.h): a scan request,
// answered by one byte per element.
//
// A wait for a byte is never silent: after a second without one the
// message line says what the program waits for, and a reply that stops for
// the time limit ends the wait with error 24. A port that failed with a
// device error, or never opened, is opened again before the next scan, so
// an adapter plugged in (again) is taken up without a restart.
class SensorLink {
 public:
  static constexpr std::chrono::milliseconds kNoticeAfter{1000};

  SensorLink(SerialPort& port, std::string device, LinkSettings settings = {})
      : port_(port), device_(std::move(device)), settings_(std::move(settings)) {}
  ~SensorLink() { close(); }
  SensorLink(const SensorLink&) = delete;
  SensorLink& operator=(const SensorLink&) = delete;

  void open();
  // Before a scan: opens the port (again) when it is not open or when it
  // failed with a device error since it was opened.
  void reopen_if_needed();
  // Discards input already waiting, so a reply cut short can never shift the
  // next frame, then sends one request.
  void send_request();
  std::uint8_t read_byte();
  // True when the next byte is already there (see SerialPort).
  bool has_buffered_byte() { return port_.has_buffered_byte(); }
  // The bytes that have arrived, without waiting (SerialPort::read_available),
  // for a loop that waits on the line itself and keeps to the time limit
  // with reply_timeout() and time_out().
  std::size_t read_available(std::span<std::uint8_t> bytes);
  std::chrono::milliseconds reply_timeout() const { return settings_.reply_timeout; }
  // Error 24 in plain words: no answer for the time limit.
  [[noreturn]] void time_out() const;
  // Records how a scan ended. A port that failed with a device error in a
  // scan that did not complete is let go at once, so that the device can
  // come back under its name.
  void end_scan(bool complete);
  void close();
  bool is_open() const { return port_.is_open(); }
  const std::string& device() const { return device_; }

 private:
  template <class Operation>
  auto watching_for_device_errors(Operation&& operation);
  std::string waiting_notice(std::chrono::milliseconds waited) const;
  void tell(std::string_view text) const;

  SerialPort& port_;
  std::string device_;
  LinkSettings settings_;
  bool failed_ = false;     // a device error since the port was opened
  int bytes_in_scan_ = 0;   // bytes read since the last request
};

// Steps 1230 to 1290: opens the port, sends one request and reads and drops
// the 160 bytes of the reply. False when the scan ended with a reported error.
bool startup_scan(Program& program);
// The same with only what the scan uses. With `reply`, the bytes are kept
// there as a frame instead of dropped, for the commands that take one frame
// this way without a screen.
bool startup_scan(SensorLink& link, StepRunner& steps, Frame* reply = nullptr);

}  // namespace pelm
