#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include "common/error.h"
#include "common/step_runner.h"
#include "services/event_log.h"

namespace pelm {

class Clock;
class Console;

// The one place that decides what an error means for the program: the two
// silent recoveries of the start-up scan, bounded, and a report of code and
// step with a beep for everything else. A report also puts the error's
// plain words on the message line; reports and silent retries alike are
// written to the log.
class ErrorTrap : public StepRunner {
 public:
  static constexpr int kMaxTriesInARow = 10;
  static constexpr std::chrono::milliseconds kPauseBetweenTries{200};

  ErrorTrap(Console& console, Clock& clock, std::function<void()> close_all, EventLog& log = no_event_log())
      : console_(console), clock_(clock), close_all_(std::move(close_all)), log_(log) {}

  // An Error the operation raises gets the step's number and is handled
  // here; a silent retry runs the operation again.
  [[nodiscard]] StepResult run(int step, FunctionRef<void()> operation) override;

  // Shows one error report: code and step at the cursor, then a beep, and
  // the plain words on the message line.
  void report(const Error& error);
  int reports() const { return reports_; }

 private:
  enum class Decision { kRetry, kRestartScan, kReport };
  Decision decide(const Error& error);
  void succeeded(int step);
  bool within_try_limit(int step);

  Console& console_;
  Clock& clock_;
  std::function<void()> close_all_;
  EventLog& log_;
  int failing_step_ = 0;  // the step of the silent recoveries in a row
  int tries_in_a_row_ = 0;
  int reports_ = 0;
};

}  // namespace pelm
