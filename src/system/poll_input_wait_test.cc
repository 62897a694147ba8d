#include "system/poll_input_wait.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "common/error.h"
#include "serial/posix_serial_port.h"
#include "system/signal_watch.h"
#include "sim/pty.h"
#include "support/test_support.h"

namespace pelm {
namespace {

using namespace std::chrono_literals;

// The wait on the port of a real pseudo-terminal, the test playing the
// sensor on the master; no terminal for keys.
struct PollWaitTest : ::testing::Test {
  PollWaitTest() { port.open(pty.slave_path()); }
  SignalWatch signals;
  sim::Pty pty = sim::Pty::open_raw();
  PosixSerialPort port{signals};
  PollInputWait waits{signals, nullptr, port};
  std::array<std::uint8_t, 16> bytes{};
};

TEST_F(PollWaitTest, WaitsUntilTheDeadlineWhenNothingComes) {
  const InputWait::Time deadline = waits.now() + 30ms;
  waits.wait_any(deadline, InputWait::Watch::kKeysAndLine);
  EXPECT_GE(waits.now(), deadline);
  EXPECT_EQ(port.read_available(bytes), 0U);
}

TEST_F(PollWaitTest, ReturnsWhenTheSensorSendsAndTheBytesAreThere) {
  ASSERT_EQ(::write(pty.master(), "\x01\x02\x03", 3), 3);
  waits.wait_any(waits.now() + 10s, InputWait::Watch::kKeysAndLine);
  std::size_t got = 0;
  // A pty may hand the bytes over in pieces; each wait returns with some.
  while (got < 3) {
    const std::size_t n = port.read_available(std::span(bytes).subspan(got));
    if (n == 0) waits.wait_any(waits.now() + 10s, InputWait::Watch::kKeysAndLine);
    got += n;
  }
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(port.read_available(bytes), 0U);
}

TEST_F(PollWaitTest, InputOnTheLineIsLeftForLaterWhenOnlyKeysAreWatched) {
  ASSERT_EQ(::write(pty.master(), "\x01", 1), 1);
  const InputWait::Time deadline = waits.now() + 30ms;
  waits.wait_any(deadline, InputWait::Watch::kKeys);
  EXPECT_GE(waits.now(), deadline);
  EXPECT_EQ(port.read_available(bytes), 1U);
}

TEST_F(PollWaitTest, ALineThatHungUpRaises57InsteadOfWakingForEver) {
  pty.close_slave();
  pty.close_master();
  const int code = error_code([&] {
    waits.wait_any(waits.now() + 10s, InputWait::Watch::kKeysAndLine);
    (void)port.read_available(bytes);
  });
  EXPECT_EQ(code, kDeviceIoError);
}

TEST_F(PollWaitTest, AnEndSignalEndsTheWait) {
  ::kill(::getpid(), SIGTERM);  // blocked: it waits for the signal watch
  EXPECT_THROW(waits.wait_any(std::nullopt, InputWait::Watch::kKeysAndLine), Terminated);
}

}  // namespace
}  // namespace pelm
