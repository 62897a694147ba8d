/*
 * Runs failing operations through the ErrorTrap of a TestProgram and checks what each failure
 * leaves behind: the step result, the text and colours on the screen, the beeps, the log lines and
 * the pauses. Flaky stands in for the device or file work and counts its calls, which tells a
 * silent retry from a report. The expected screen and log texts spell codes and steps as numbers,
 * so renumbering a step in common/steps.h breaks them.
 */
#include "control/error_trap.h"

#include <gtest/gtest.h>

#include "common/steps.h"
#include "support/test_program.h"

namespace pelm {
namespace {

// An operation that fails `failures` times with `code`, then succeeds.
struct Flaky {
  int code;
  int failures;
  int calls = 0;
  void operator()() {
    // Calls are counted before the check, failed ones too: with `failures` 1 the first call throws
    // and the second returns.
    if (++calls <= failures) throw Error(code);
  }
};

TEST(ErrorTrap, ReportsCodeAndStepAtTheCursorAndBeeps) {
  TestProgram t;
  t.console.set_cursor(5, 10);
  Flaky op{kDeviceIoError, 1};
  // std::ref hands over `op` itself, so its count can be read after the run.
  EXPECT_EQ(t.trap.run(step::kScanRead, std::ref(op)), StepResult::kReported);
  EXPECT_EQ(op.calls, 1);
  // Column 10 is byte 9. Each number has a space on either side, 4 and 6 characters, which makes
  // the 10 compared.
  EXPECT_EQ(t.screen.text.row_bytes(5).substr(9, 10), " 57  1720 ");
  EXPECT_EQ(t.screen.cursor_row, 6);
  EXPECT_EQ(t.screen.cursor_col, 1);
  EXPECT_EQ(t.screen.beeps, 1U);
  EXPECT_TRUE(t.clock.sleeps.empty());
}

TEST(ErrorTrap, AReportPutsThePlainWordsOnTheMessageLineAndInTheLog) {
  TestProgram t;
  t.console.set_cursor(19, 1);
  const auto fail = [] {
    throw Error(kDeviceUnavailable, ErrorDetail{"cannot open", "/dev/ttyUSB9", ErrorDetail::Subject::kDevice,
                                                "No such file or directory", "Plug it in"});
  };
  EXPECT_EQ(t.trap.run(step::kOpenPort, fail), StepResult::kReported);
  EXPECT_EQ(t.row_text(19), " 68  1230");  // the report as it always was
  EXPECT_EQ(t.screen.message, "cannot open /dev/ttyUSB9: No such file or directory. Plug it in.");
  // The advice shows on the message line but stays out of the log line.
  EXPECT_EQ(t.log.lines, std::vector<std::string>{"report code=68 step=1230 device=/dev/ttyUSB9 what=\"cannot "
                                                  "open\" reason=\"No such file or directory\""});
}

TEST(ErrorTrap, SilentRetriesAreLoggedButNotShown) {
  TestProgram t;
  Flaky read{kDeviceIoError, 2};
  EXPECT_EQ(t.trap.run(step::kStartupRead, std::ref(read)), StepResult::kDone);
  Flaky send{kDeviceIoError, 1};
  // One failure ends this run: the trap returns for the caller to restart the scan and does not
  // call `send` again.
  EXPECT_EQ(t.trap.run(step::kStartupSend, std::ref(send)), StepResult::kRestartScan);
  EXPECT_EQ(t.screen.message, "");
  EXPECT_EQ(t.log.lines, (std::vector<std::string>{"retry code=57 step=1270 reason=\"device I/O error\"",
                                                   "retry code=57 step=1270 reason=\"device I/O error\"",
                                                   "retry code=57 step=1250 reason=\"device I/O error\""}));
}

TEST(ErrorTrap, SilentRecoveriesOnlyFor57AtTheStartUpSendAndRead) {
  struct Case {
    int code;
    int step;
    StepResult result;
    bool silent;
  } cases[] = {
      {kDeviceIoError, step::kStartupSend, StepResult::kRestartScan, true},
      {kDeviceIoError, step::kStartupRead, StepResult::kDone, true},  // read again, then done
      {kDeviceIoError, step::kScanRead, StepResult::kReported, false},
      {kDeviceIoError, step::kScanSend, StepResult::kReported, false},
      {kDeviceIoError, step::kWriteValue, StepResult::kReported, false},
      {kDeviceTimeout, step::kStartupRead, StepResult::kReported, false},
      {kDeviceTimeout, step::kScanRead, StepResult::kReported, false},
      {kBadFileNumber, step::kStartupSend, StepResult::kReported, false},
      {kDeviceUnavailable, step::kStartupRead, StepResult::kReported, false},
      {kFileNotFound, step::kOpenFrameFile, StepResult::kReported, false},
      {kDiskFull, step::kCloseFrameFile, StepResult::kReported, false},
  };
  for (const auto& c : cases) {
    // A new program for each case, so that beeps and reports count from zero.
    TestProgram t;
    t.port.open("COM1");
    Flaky op{c.code, 1};
    EXPECT_EQ(t.trap.run(c.step, std::ref(op)), c.result) << c.code << " at " << c.step;
    EXPECT_EQ(t.screen.beeps, c.silent ? 0U : 1U) << c.code << " at " << c.step;
    EXPECT_EQ(t.trap.reports(), c.silent ? 0 : 1);
  }
}

TEST(ErrorTrap, RestartClosesEveryChannel) {
  TestProgram t;
  t.sensor.open();
  Flaky op{kDeviceIoError, 1};
  EXPECT_EQ(t.trap.run(step::kStartupSend, std::ref(op)), StepResult::kRestartScan);
  // The trap calls its close_all callback before it returns kRestartScan.
  EXPECT_FALSE(t.sensor.is_open());
  EXPECT_EQ(t.clock.sleeps.size(), 1U);
}

TEST(ErrorTrap, SilentRetriesAreBoundedAndPaused) {
  TestProgram t;
  Flaky op{kDeviceIoError, 1000};
  EXPECT_EQ(t.trap.run(step::kStartupRead, std::ref(op)), StepResult::kReported);
  // Failures 1 to 9 each pause and retry; the tenth reaches the limit and is reported at once,
  // hence ten calls but nine pauses.
  EXPECT_EQ(op.calls, ErrorTrap::kMaxTriesInARow);
  EXPECT_EQ(t.trap.reports(), 1);
  EXPECT_EQ(t.clock.sleeps.size(), static_cast<std::size_t>(ErrorTrap::kMaxTriesInARow - 1));
  for (auto pause : t.clock.sleeps) EXPECT_EQ(pause, ErrorTrap::kPauseBetweenTries);
  EXPECT_EQ(t.row_text(1), " 57  1270");
}

TEST(ErrorTrap, ASuccessStartsTheCountAgain) {
  TestProgram t;
  for (int round = 0; round < 3; ++round) {
    // Nine failures stay just under the limit and the tenth call succeeds. If the count of nine
    // survived that success, the first failure of the next round would be the tenth and be
    // reported.
    Flaky op{kDeviceIoError, ErrorTrap::kMaxTriesInARow - 1};
    EXPECT_EQ(t.trap.run(step::kStartupRead, std::ref(op)), StepResult::kDone);
  }
  EXPECT_EQ(t.trap.reports(), 0);
}

TEST(ErrorTrap, ReportStaysReadableWhenColoursWouldHideIt) {
  TestProgram t;
  t.console.set_color(3, 3, 0);
  Flaky op{kFileNotFound, 1};
  (void)t.trap.run(step::kOpenFrameFile, std::ref(op));
  // Column 1 holds the space in front of the number, so the code's first digit is in column 2.
  const Cell& cell = t.screen.text.at(1, 2);
  EXPECT_EQ(cell.ch, '5');
  EXPECT_EQ(cell.fg, 7);
  EXPECT_EQ(cell.bg, 0);
  EXPECT_EQ(t.screen.fg, 3);  // the colours in force are kept
  EXPECT_EQ(t.screen.bg, 3);
}

}  // namespace
}  // namespace pelm
