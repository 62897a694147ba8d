#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "common/error.h"
#include "common/step_runner.h"
#include "services/event_log.h"

namespace pelm {

class Clock;
class Console;

// Where the trap's reports go.
class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  virtual void report(const Error& error) = 0;
};

// The program's report: code and step at the cursor, in the colours in
// force unless they would hide it, the plain words on the message line,
// and a beep.
class ScreenReports final : public ErrorReporter {
 public:
  explicit ScreenReports(Console& console) : console_(console) {}
  void report(const Error& error) override;

 private:
  Console& console_;
};

// A command's: nothing is drawn; the command prints the error the trap
// kept (ErrorTrap::last_report) on standard error instead.
class QuietReports final : public ErrorReporter {
 public:
  void report(const Error&) override {}
};

// The one place that decides what an error means for the program: the two
// silent recoveries of the start-up scan, bounded, and a report of code and
// step with a beep for everything else. A report also puts the error's
// plain words on the message line; reports and silent retries alike are
// written to the log.
class ErrorTrap : public StepRunner {
 public:
  static constexpr int kMaxTriesInARow = 10;
  static constexpr std::chrono::milliseconds kPauseBetweenTries{200};

  ErrorTrap(ErrorReporter& reports, Clock& clock, std::function<void()> close_all, EventLog& log = no_event_log())
      : reports_to_(reports), clock_(clock), close_all_(std::move(close_all)), log_(log) {}
  // Reports on the screen of `console`.
  ErrorTrap(Console& console, Clock& clock, std::function<void()> close_all, EventLog& log = no_event_log())
      : own_reports_(std::make_unique<ScreenReports>(console)),
        reports_to_(*own_reports_),
        clock_(clock),
        close_all_(std::move(close_all)),
        log_(log) {}

  // An Error the operation raises gets the step's number and is handled
  // here; a silent retry runs the operation again.
  [[nodiscard]] StepResult run(int step, FunctionRef<void()> operation) override;

  // Reports one error and logs it.
  void report(const Error& error);
  int reports() const { return reports_; }
  // The error of the last report, its step filled in; none before the first.
  const std::optional<Error>& last_report() const { return last_report_; }

 private:
  enum class Decision { kRetry, kRestartScan, kReport };
  Decision decide(const Error& error);
  void succeeded(int step);
  bool within_try_limit(int step);

  std::unique_ptr<ErrorReporter> own_reports_;
  ErrorReporter& reports_to_;
  Clock& clock_;
  std::function<void()> close_all_;
  EventLog& log_;
  int failing_step_ = 0;  // the step of the silent recoveries in a row
  int tries_in_a_row_ = 0;
  int reports_ = 0;
  std::optional<Error> last_report_;
};

}  // namespace pelm
