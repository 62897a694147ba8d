/*
 * Checks the request matcher on streams in memory, then the whole sensor in a child process,
 * reached over a pseudo-terminal by the program's own port and link. The line tests share one
 * fixture: start_child gives a device path, a SensorLink opens it, and startup_scan runs under an
 * ErrorTrap that uses the fixture's console and fake clock. Where the sensor answers, the fast
 * option drops the 9600 baud pacing, so replies come at once.
 */
#include "sim/sensor_server.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "control/error_trap.h"
#include "fakes/fake_clock.h"
#include "fakes/scripted_console_device.h"
#include "screen/console.h"
#include "serial/posix_serial_port.h"
#include "system/signal_watch.h"
#include "sensor/sensor_link.h"
#include "sim/child_sensor.h"

namespace pelm::sim {
namespace {

// One matcher sees the whole stream, so what it remembers carries over from one request to the
// next.
int matches(const std::vector<std::uint8_t>& stream) {
  RequestMatcher matcher;
  int found = 0;
  for (std::uint8_t b : stream) found += matcher.feed(b) ? 1 : 0;
  return found;
}

TEST(RequestMatcher, FindsRequestsAnywhereAndIgnoresTheRest) {
  const std::vector<std::uint8_t> r(line::kScanRequest.begin(), line::kScanRequest.end());
  auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // A request cut short must not spoil the whole one behind it, and two in a row must not share
  // bytes. The last three streams each miss by one byte: 0x0A at the end, 0x6C for 0x4C, or no
  // 0x1B in front.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    int requests;
  } cases[] = {
      {"one", r, 1},
      {"after noise", join({{'a', 0, 0x0D, 0xFF}, r}), 1},
      {"after a request cut short", join({{0x1B, 0x5B, 0x3F}, r}), 1},
      {"after an escape", join({{0x1B}, r}), 1},
      {"two in a row", join({r, r}), 2},
      {"line feed inside", {0x1B, 0x5B, 0x3F, 0x31, 0x3B, 0x31, 0x4C, 0x0A}, 0},
      {"lower case", {0x1B, 0x5B, 0x3F, 0x31, 0x3B, 0x31, 0x6C, 0x0D}, 0},
      {"no escape", {0x5B, 0x3F, 0x31, 0x3B, 0x31, 0x4C, 0x0D}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(matches(c.stream), c.requests) << c.name;
}

RawFrame counting_frame(std::uint8_t first) {
  RawFrame frame{};
  // The cast wraps past 255; from 96 the last of the 160 elements is 96 + 159 = 255, so nothing
  // wraps there.
  for (std::size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<std::uint8_t>(first + k);
  return frame;
}

// The program's own serial port against the simulated sensor in a child
// process, over a real pseudo-terminal.
struct SimulatedLine : ::testing::Test {
  // The order counts: members are built from the top down, and port takes signals while console
  // takes screen and device.
  SignalWatch signals;
  PosixSerialPort port{signals};
  Screen screen;
  ScriptedConsoleDevice device;
  Console console{screen, device};
  FakeClock clock;

  std::vector<std::uint8_t> frame_scan(SensorLink& link) {
    link.send_request();
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < 160; ++k) bytes.push_back(link.read_byte());
    return bytes;
  }
};

TEST_F(SimulatedLine, RepliesWithEachFrameInOrderAndEveryByteValue) {
  SimOptions options;
  options.fast = true;
  RawFrame special = counting_frame(0);
  // Among these are bytes a terminal that is not raw would act on or change, such as 13 and 10
  // (line ends), 17 and 19 (flow control), 3, 4, 26 and 127.
  const std::uint8_t values[] = {0, 13, 17, 19, 26, 27, 255, 10, 3, 4, 127};
  std::copy(std::begin(values), std::end(values), special.begin());
  options.replay = {special, counting_frame(96)};
  ChildSensor sensor = start_child(options);
  SensorLink link(port, sensor.device());
  link.open();
  // The second round shows that the replay starts again at its first frame after the last.
  for (int round = 0; round < 2; ++round) {
    for (const RawFrame& expected : options.replay) {
      EXPECT_EQ(frame_scan(link), std::vector<std::uint8_t>(expected.begin(), expected.end()));
    }
  }
}

TEST_F(SimulatedLine, StartupScanReopensThePortWhileTheSensorServes) {
  SimOptions options;
  options.fast = true;
  ChildSensor sensor = start_child(options);
  SensorLink link(port, sensor.device());
  ErrorTrap trap(console, clock, [&] { link.close(); });
  EXPECT_TRUE(startup_scan(link, trap));
  // As the trap's restart does: everything closed, then the scan again.
  link.close();
  EXPECT_TRUE(startup_scan(link, trap));
  EXPECT_EQ(trap.reports(), 0);
}

TEST_F(SimulatedLine, HangUpInTheStartupScanGivesUpAndTheDeviceIsGone) {
  SimOptions options;
  options.fast = true;
  // Less than one reply of 160 bytes, so the line dies in the middle of the first.
  options.hangup_after = 100;
  ChildSensor sensor = start_child(options);
  SensorLink link(port, sensor.device());
  ErrorTrap trap(console, clock, [&] { link.close(); });
  EXPECT_FALSE(startup_scan(link, trap));
  EXPECT_EQ(trap.reports(), 1);
  EXPECT_EQ(screen.text.row_bytes(1).substr(0, 10), " 57  1270 ");
  // The clock sleeps between tries and not after the last, so there is one sleep fewer than tries,
  // and all of them together make a single report.
  EXPECT_EQ(clock.sleeps.size(), static_cast<std::size_t>(ErrorTrap::kMaxTriesInARow - 1));
  // Like an adapter pulled out, the device cannot be opened again.
  link.close();
  EXPECT_FALSE(startup_scan(link, trap));
  EXPECT_EQ(screen.text.row_bytes(2).substr(0, 10), " 68  1230 ");
}

TEST_F(SimulatedLine, TerminationEndsAScanOfASilentSensor) {
  SimOptions options;
  options.silent = true;
  ChildSensor sensor = start_child(options);
  SensorLink link(port, sensor.device());
  ErrorTrap trap(console, clock, [&] { link.close(); });
  // Sent before the scan begins, so the outcome does not hang on timing; it goes to this process
  // and not to the child.
  ASSERT_EQ(kill(getpid(), SIGTERM), 0);  // held by the watch until a wait
  EXPECT_THROW(startup_scan(link, trap), Terminated);
  // Termination passes through the trap without being reported as an error.
  EXPECT_EQ(trap.reports(), 0);
}

}  // namespace
}  // namespace pelm::sim
