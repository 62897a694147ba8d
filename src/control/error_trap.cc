#include "control/error_trap.h"

#include "common/log_fields.h"
#include "common/steps.h"
#include "services/clock.h"
#include "screen/console.h"

namespace pelm {

void ErrorTrap::succeeded(int step_number) {
  if (step_number == failing_step_) {
    failing_step_ = 0;
    tries_in_a_row_ = 0;
  }
}

bool ErrorTrap::within_try_limit(int step_number) {
  if (step_number != failing_step_) {
    failing_step_ = step_number;
    tries_in_a_row_ = 0;
  }
  if (++tries_in_a_row_ < kMaxTriesInARow) return true;
  // Give up: the next failure of this step starts a fresh count.
  failing_step_ = 0;
  tries_in_a_row_ = 0;
  return false;
}

StepResult ErrorTrap::run(int step_number, FunctionRef<void()> operation) {
  for (;;) {
    try {
      operation();
      succeeded(step_number);
      return StepResult::kDone;
    } catch (Error& error) {
      error.set_step(step_number);
      switch (decide(error)) {
        case Decision::kRetry:
          break;
        case Decision::kRestartScan:
          return StepResult::kRestartScan;
        case Decision::kReport:
          report(error);
          return StepResult::kReported;
      }
    }
  }
}

ErrorTrap::Decision ErrorTrap::decide(const Error& error) {
  const bool device_io = error.code() == kDeviceIoError;
  // 3050: a failed send of the start-up request: close all, start again at 1230.
  if (device_io && error.step() == step::kStartupSend && within_try_limit(error.step())) {
    log_.write(error_event("retry", error));
    clock_.sleep_for(kPauseBetweenTries);
    if (close_all_) close_all_();
    return Decision::kRestartScan;
  }
  // 3060: a failed read of a start-up byte: read it again.
  if (device_io && error.step() == step::kStartupRead && within_try_limit(error.step())) {
    log_.write(error_event("retry", error));
    clock_.sleep_for(kPauseBetweenTries);
    return Decision::kRetry;
  }
  // 3070, 3080: report and go on.
  return Decision::kReport;
}

void ErrorTrap::report(const Error& error) {
  ++reports_;
  last_report_ = error;
  // The words first: a log that fails on this line adds its own to them.
  reports_to_.report(error);
  log_.write(error_event("report", error));
}

void ScreenReports::report(const Error& error) {
  Screen& screen = console_.screen();
  // Shown where it appears, in the colours in force, unless they would hide it.
  const bool hidden = screen.fg == screen.bg;
  const int fg = screen.fg, bg = screen.bg;
  const bool blink = screen.blink;
  if (hidden) {
    screen.fg = 7;
    screen.bg = 0;
    screen.blink = false;
  }
  console_.print_number(static_cast<float>(error.code()));
  console_.print_number(static_cast<float>(error.step()));
  console_.end_line();
  if (hidden) {
    screen.fg = fg;
    screen.bg = bg;
    screen.blink = blink;
  }
  console_.show_message(error.message());
  console_.beep();
}

}  // namespace pelm
