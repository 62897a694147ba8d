#pragma once

#include "services/input_wait.h"

namespace pelm {

class DescriptorWait;

// What the wait watches, by descriptor: the terminal's keys and the sensor
// line, whatever drives them.
class PolledKeys {
 public:
  virtual int key_descriptor() const = 0;
  // Raises Terminated when the terminal is gone.
  virtual void check_key_events(short revents) const = 0;

 protected:
  ~PolledKeys() = default;
};

class PolledLine {
 public:
  // Negative while the line is closed.
  virtual int descriptor() const = 0;

 protected:
  ~PolledLine() = default;
};

// The wait of the live view and of a recording on this machine: one poll on
// the terminal's keys (when there is a terminal), the sensor port (while it
// is open) and what ends a wait (the end signals) together.
class PollInputWait : public InputWait {
 public:
  PollInputWait(DescriptorWait& waits, const PolledKeys* keys, const PolledLine& port)
      : waits_(waits), keys_(keys), port_(port) {}

  Time now() override;
  // A sensor line that went dead raises pelm::Error (57) here, as a read of
  // it would; a terminal that is gone raises Terminated.
  void wait_any(std::optional<Time> deadline, Watch watch) override;

 private:
  DescriptorWait& waits_;
  const PolledKeys* keys_;
  const PolledLine& port_;
};

}  // namespace pelm
