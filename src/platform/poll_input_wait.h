#pragma once

#include "platform/input_wait.h"

namespace pelm {

class PosixSerialPort;
class SignalWatch;
class TerminalDevice;

// The wait of the live view and of a recording on this machine: one poll on
// the terminal's keys (when there is a terminal), the sensor port (while it
// is open) and the end signals together.
class PollInputWait : public InputWait {
 public:
  PollInputWait(SignalWatch& signals, const TerminalDevice* keys, const PosixSerialPort& port)
      : signals_(signals), keys_(keys), port_(port) {}

  Time now() override;
  // A sensor line that went dead raises pelm::Error (57) here, as a read of
  // it would; a terminal that is gone raises Terminated.
  void wait_any(std::optional<Time> deadline, Watch watch) override;

 private:
  SignalWatch& signals_;
  const TerminalDevice* keys_;
  const PosixSerialPort& port_;
};

}  // namespace pelm
