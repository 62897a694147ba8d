#include "control/error_trap.h"

#include "common/steps.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace pelm {
namespace {

// After a report, steps that the rest of their operation cannot do without
// end that operation: a failed open of the port or a file ends the function
// that needed it, a failed send or read ends the scan (the rest of the reply
// is dropped), and a failed read of a file ends the load or the paging.
bool ends_its_operation(int step_number) {
  switch (step_number) {
    case step::kOpenPort:
    case step::kStartupSend:
    case step::kStartupRead:
    case step::kCreateFrameFile:
    case step::kScanSend:
    case step::kScanRead:
    case step::kOpenFrameFile:
    case step::kReadLine:
    case step::kSetCell:
    case step::kOpenHelp:
    case step::kReadHelpLine:
      return true;
    default:
      return false;
  }
}

}  // namespace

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

ErrorTrap::Decision ErrorTrap::handle(const Error& error) {
  const bool device_io = error.code() == kDeviceIoError;
  // 3050: a failed send of the start-up request: close all, start again at 1230.
  if (device_io && error.step() == step::kStartupSend && within_try_limit(error.step())) {
    clock_.sleep_for(kPauseBetweenTries);
    if (close_all_) close_all_();
    return {false, Resume::kRestartScan};
  }
  // 3060: a failed read of a start-up byte: read it again.
  if (device_io && error.step() == step::kStartupRead && within_try_limit(error.step())) {
    clock_.sleep_for(kPauseBetweenTries);
    return {true, Resume::kNext};
  }
  // 3070, 3080: report and go on.
  report(error);
  return {false, ends_its_operation(error.step()) ? Resume::kAbandon : Resume::kNext};
}

void ErrorTrap::report(const Error& error) {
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
  ++reports_;
  console_.beep();
}

}  // namespace pelm
