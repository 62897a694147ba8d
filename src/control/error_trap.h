#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include "common/error.h"

namespace pelm {

class Clock;
class Console;

// Where the program goes on after a step that ran through the trap.
enum class Resume {
  kNext,         // the step completed, or its error was reported: go on after it
  kAbandon,      // reported; the scan, load or function the step belongs to ends here
  kRestartScan,  // silent: every channel is closed; start the start-up scan again
};

// The one place that decides what an error means for the program: the two
// silent recoveries of the start-up scan, bounded, and a report of code and
// step with a beep for everything else.
class ErrorTrap {
 public:
  static constexpr int kMaxTriesInARow = 10;
  static constexpr std::chrono::milliseconds kPauseBetweenTries{200};

  ErrorTrap(Console& console, Clock& clock, std::function<void()> close_all)
      : console_(console), clock_(clock), close_all_(std::move(close_all)) {}

  // Runs the operation of one step. An Error it raises gets the step's
  // number and is handled here; a silent retry runs the operation again.
  template <class Operation>
  [[nodiscard]] Resume run(int step, Operation&& operation) {
    for (;;) {
      try {
        operation();
        succeeded(step);
        return Resume::kNext;
      } catch (Error& error) {
        error.set_step(step);
        const Decision decision = handle(error);
        if (!decision.retry) return decision.resume;
      }
    }
  }

  // Shows one error report: code and step at the cursor, then a beep.
  void report(const Error& error);
  int reports() const { return reports_; }

 private:
  struct Decision {
    bool retry = false;
    Resume resume = Resume::kNext;
  };
  Decision handle(const Error& error);
  void succeeded(int step);
  bool within_try_limit(int step);

  Console& console_;
  Clock& clock_;
  std::function<void()> close_all_;
  int failing_step_ = 0;  // the step of the silent recoveries in a row
  int tries_in_a_row_ = 0;
  int reports_ = 0;
};

}  // namespace pelm
