#pragma once

#include <string_view>

namespace pelm {

// A record of the run for the operator to read afterwards (--log): one
// line for every report, silent retry, scan, save and port open or close.
// Writing never fails the program: a log that cannot be written says so on
// the message line once and takes no more lines.
class EventLog {
 public:
  virtual ~EventLog() = default;
  // One line; the log puts the local time in front and the line end after.
  virtual void write(std::string_view line) = 0;
};

// The log of a run without --log: every line goes nowhere. It holds no
// state, so one instance serves every user.
class NoEventLog final : public EventLog {
 public:
  void write(std::string_view) override {}
};

inline EventLog& no_event_log() {
  static NoEventLog none;
  return none;
}

}  // namespace pelm
