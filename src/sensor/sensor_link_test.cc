/*
 * Runs the start-up scan with the real error trap on a scripted port and a fake clock, so that
 * retries and their pauses take no real time. Each test sets the port's faults, scans once, and
 * tells from the counts of opens, writes, reads and sleeps which way the scan went.
 */
#include "sensor/sensor_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/sensor_line.h"
#include "control/error_trap.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_serial_port.h"
#include "fakes/scripted_console_device.h"
#include "screen/console.h"

namespace pelm {
namespace {

// A single request; comparing all that was written with it also shows that no second one was sent.
std::vector<std::uint8_t> request() { return {line::kScanRequest.begin(), line::kScanRequest.end()}; }

std::vector<std::uint8_t> reply() { return std::vector<std::uint8_t>(160, 9); }

// A count does not turn into milliseconds by itself, so the braces mean n equal pauses and not a
// list of two values.
std::vector<std::chrono::milliseconds> pauses(int n) { return {static_cast<std::size_t>(n), ErrorTrap::kPauseBetweenTries}; }

// A start-up scan on a scripted port, with the trap closing the link as
// the program's close-all does.
struct Rig {
  Screen screen;
  ScriptedConsoleDevice device;
  Console console{screen, device};
  FakeClock clock;
  FakeSerialPort port;
  SensorLink link{port, "/dev/ttyS0"};
  // Declared after what it refers to. Members go in reverse order, so the link, which closes its
  // port when destroyed, still finds the port there.
  ErrorTrap trap{console, clock, [this] { link.close(); }};

  // Two replies, so that a scan that starts over can still find one.
  Rig() { port.replies = {reply(), reply()}; }
  bool scan() { return startup_scan(link, trap); }
  std::string report_row() const { return screen.text.row_bytes(1).substr(0, 10); }
};

TEST(StartupScan, OpensSendsOneRequestAndReadsTheWholeReply) {
  Rig rig;
  EXPECT_TRUE(rig.scan());
  EXPECT_EQ(rig.port.opened, std::vector<std::string>{"/dev/ttyS0"});
  EXPECT_EQ(rig.port.written, request());
  EXPECT_EQ(rig.port.discards, 1);
  EXPECT_EQ(rig.port.reads, 160);
  EXPECT_TRUE(rig.port.is_open());
  EXPECT_EQ(rig.trap.reports(), 0);
  EXPECT_TRUE(rig.clock.sleeps.empty());
}

TEST(StartupScan, FailedReadIsRetriedAtThatByteWithoutANewRequest) {
  Rig rig;
  rig.port.replies = {reply()};  // a second request would find no reply
  rig.port.fail_read_at[100] = kDeviceIoError;
  EXPECT_TRUE(rig.scan());
  EXPECT_EQ(rig.port.written, request());
  EXPECT_EQ(rig.port.opens, 1);
  // 160 delivered bytes plus the failed read: a count that restarted or
  // skipped the byte would read more or fewer.
  EXPECT_EQ(rig.port.reads, 161);
  EXPECT_EQ(rig.trap.reports(), 0);
  EXPECT_EQ(rig.screen.beeps, 0u);
  EXPECT_EQ(rig.clock.sleeps, pauses(1));
}

TEST(StartupScan, FailedSendRestartsFromTheOpenSilently) {
  Rig rig;
  rig.port.fail_write_at[1] = kDeviceIoError;
  EXPECT_TRUE(rig.scan());
  // Closed by the trap before the restart. The link's own close on destruction comes after these
  // checks and is not counted.
  EXPECT_EQ(rig.port.closes, 1);
  EXPECT_EQ(rig.port.opens, 2);
  EXPECT_EQ(rig.port.writes, 2);
  EXPECT_EQ(rig.port.written, request());  // the failed write sent nothing
  EXPECT_EQ(rig.port.reads, 160);
  EXPECT_EQ(rig.trap.reports(), 0);
  EXPECT_EQ(rig.screen.beeps, 0u);
}

struct Fault {
  const char* name;
  std::function<void(FakeSerialPort&)> set_up;
  // The space at the end makes the step number match as a whole, not as the start of a longer one.
  const char* report;  // code and step as the operator sees them
  int silent_tries;    // failures taken without a report before it
  int opens, writes, reads;
};

TEST(StartupScan, FailuresEndTheScanWithOneReport) {
  // A failed send starts over from the open, so opens and writes both reach kTries. A failed read
  // is tried again in place, so reads reach kTries with one open and one write. The last failure
  // is the one reported, which leaves kTries - 1 silent ones, each followed by a pause.
  constexpr int kTries = ErrorTrap::kMaxTriesInARow;
  const Fault faults[] = {
      {"57 on every send", [](FakeSerialPort& p) { p.fail_every_write = kDeviceIoError; }, " 57  1250 ", kTries - 1,
       kTries, kTries, 0},
      {"57 on every read", [](FakeSerialPort& p) { p.fail_every_read = kDeviceIoError; }, " 57  1270 ", kTries - 1, 1,
       1, kTries},
      {"52 on the send", [](FakeSerialPort& p) { p.fail_write_at[1] = kBadFileNumber; }, " 52  1250 ", 0, 1, 1, 0},
      {"5 on a read", [](FakeSerialPort& p) { p.fail_read_at[7] = kIllegalFunctionCall; }, " 5  1270 ", 0, 1, 1, 7},
      {"68 on the open", [](FakeSerialPort& p) { p.fail_every_open = kDeviceUnavailable; }, " 68  1230 ", 0, 1, 0, 0},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    Rig rig;
    fault.set_up(rig.port);
    EXPECT_FALSE(rig.scan());
    EXPECT_EQ(rig.trap.reports(), 1);
    EXPECT_EQ(rig.screen.beeps, 1u);
    EXPECT_EQ(rig.report_row().substr(0, std::string(fault.report).size()), fault.report);
    EXPECT_EQ(rig.clock.sleeps, pauses(fault.silent_tries));
    EXPECT_EQ(rig.port.opens, fault.opens);
    EXPECT_EQ(rig.port.writes, fault.writes);
    // Failed reads count too: a fault at the 7th read gives 7, six bytes and the failure.
    EXPECT_EQ(rig.port.reads, fault.reads);
  }
}

}  // namespace
}  // namespace pelm
