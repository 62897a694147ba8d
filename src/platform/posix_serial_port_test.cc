#include "platform/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "common/error.h"
#include "platform/exit_cleanup.h"
#include "platform/signal_watch.h"
#include "sim/pty.h"
#include "test_support.h"

namespace pelm {
namespace {

// The port on the slave of a real pseudo-terminal; the test plays the
// sensor on the master and looks at the line through its own slave
// descriptor.
struct PtyPort : ::testing::Test {
  SignalWatch signals;
  sim::Pty pty = sim::Pty::open_raw();
  PosixSerialPort port{signals};

  termios line() const {
    termios t{};
    EXPECT_EQ(tcgetattr(pty.slave(), &t), 0);
    return t;
  }
  // What the master has received so far.
  std::vector<std::uint8_t> sent_to_sensor() const {
    std::vector<std::uint8_t> bytes(4096);
    const ssize_t n = ::read(pty.master(), bytes.data(), bytes.size());
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
  }
  bool exclusive() const {
    int excl = -1;
    EXPECT_EQ(ioctl(pty.slave(), TIOCGEXCL, &excl), 0);
    return excl != 0;
  }
};

TEST_F(PtyPort, OpenSetsTheSensorLineAndCloseRestoresTheOriginal) {
  // Start from a line in the state a terminal is in: cooked, echoing,
  // translating, with XON/XOFF, parity and the wrong speed.
  termios cooked = line();
  cooked.c_iflag |= ICRNL | INLCR | IXON | IXOFF | IXANY | ISTRIP;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  cooked.c_cflag &= ~CSTOPB;
  cooked.c_cflag |= PARENB;
  cfsetispeed(&cooked, B38400);
  cfsetospeed(&cooked, B38400);
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &cooked), 0);
  const termios original = line();

  port.open(pty.slave_path());
  const termios t = line();
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(t.c_cflag & (PARENB | CRTSCTS), 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);

  port.close();
  const termios restored = line();
  EXPECT_EQ(cfgetospeed(&restored), cfgetospeed(&original));
  EXPECT_EQ(restored.c_iflag, original.c_iflag);
  EXPECT_EQ(restored.c_oflag, original.c_oflag);
  EXPECT_EQ(restored.c_lflag, original.c_lflag);
  EXPECT_EQ(restored.c_cflag, original.c_cflag);
}

TEST_F(PtyPort, EveryByteValuePassesUnchangedBothWays) {
  port.open(pty.slave_path());
  std::vector<std::uint8_t> all(256);
  std::iota(all.begin(), all.end(), 0);  // 0, 3 (Ctrl-C), 13, 17, 19, 26, 27, 255 among them
  port.write(all);
  EXPECT_EQ(sent_to_sensor(), all);

  ASSERT_EQ(::write(pty.master(), all.data(), all.size()), 256);
  std::vector<std::uint8_t> received;
  for (int i = 0; i < 256; ++i) received.push_back(port.read_byte());
  EXPECT_EQ(received, all);
}

TEST_F(PtyPort, DiscardInputDropsWhatArrivedBeforeIt) {
  port.open(pty.slave_path());
  const std::uint8_t stale[] = {1, 2, 3, 4};
  ASSERT_EQ(::write(pty.master(), stale, sizeof stale), 4);
  EXPECT_EQ(port.read_byte(), 1);  // the rest is buffered in the port by now
  port.discard_input();
  const std::uint8_t fresh = 99;
  ASSERT_EQ(::write(pty.master(), &fresh, 1), 1);
  EXPECT_EQ(port.read_byte(), 99);
}

// What a burst of the sensor's bytes looks like to the port: bytes waiting
// in the driver or in the port's own buffer both count, and looking never
// takes a byte away.
TEST_F(PtyPort, TellsWhetherAByteIsWaitingWithoutTakingIt) {
  EXPECT_FALSE(port.has_buffered_byte());  // not open
  port.open(pty.slave_path());
  EXPECT_FALSE(port.has_buffered_byte());

  const std::uint8_t first = 7;
  ASSERT_EQ(::write(pty.master(), &first, 1), 1);
  pollfd arrived{pty.slave(), POLLIN, 0};
  ASSERT_EQ(::poll(&arrived, 1, 10'000), 1);  // in the driver, not yet read
  EXPECT_TRUE(port.has_buffered_byte());
  EXPECT_EQ(port.read_byte(), 7);
  EXPECT_FALSE(port.has_buffered_byte());

  const std::uint8_t three[] = {1, 2, 3};
  ASSERT_EQ(::write(pty.master(), three, sizeof three), 3);
  EXPECT_EQ(port.read_byte(), 1);
  EXPECT_TRUE(port.has_buffered_byte());  // the rest came with it
  EXPECT_EQ(port.read_byte(), 2);
  EXPECT_EQ(port.read_byte(), 3);
  EXPECT_FALSE(port.has_buffered_byte());

  // A dead line is no reason to wait either: the read fails at once.
  pty.close_master();
  EXPECT_TRUE(port.has_buffered_byte());
  EXPECT_EQ(error_code([&] { static_cast<void>(port.read_byte()); }), kDeviceIoError);
  port.close();
}

TEST_F(PtyPort, TakesTheLineForItselfUntilClosed) {
  port.open(pty.slave_path());
  EXPECT_TRUE(exclusive());
  if (geteuid() != 0) {  // the superuser may open an exclusive line anyway
    PosixSerialPort second(signals);
    EXPECT_EQ(error_code([&] { second.open(pty.slave_path()); }), kDeviceUnavailable);
  }
  // While another descriptor keeps the device open, the next open must
  // still succeed, as when the trap closes and reopens the port.
  port.close();
  EXPECT_FALSE(exclusive());
  port.open(pty.slave_path());
  EXPECT_TRUE(port.is_open());
}

TEST_F(PtyPort, CloseDropsPendingOutputAndDoesNotWait) {
  port.open(pty.slave_path());
  // Fill the line towards a sensor that reads nothing.
  const int fd = pty.slave();
  ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
  const std::vector<std::uint8_t> block(4096, 'x');
  std::size_t queued = 0;
  for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) queued += static_cast<std::size_t>(n);
  ASSERT_EQ(errno, EAGAIN);
  port.close();
  EXPECT_FALSE(port.is_open());
  // A pty keeps what its master side has already taken in; the rest of the
  // pending output is gone.
  std::size_t delivered = 0;
  for (std::size_t n; (n = sent_to_sensor().size()) > 0;) delivered += n;
  EXPECT_LT(delivered, queued);
  port.close();  // a second close does nothing
}

TEST_F(PtyPort, FailuresCarryTheirCodes) {
  EXPECT_EQ(error_code([&] { port.write(std::vector<std::uint8_t>{1}); }), kBadFileNumber);
  EXPECT_EQ(error_code([&] { static_cast<void>(port.read_byte()); }), kBadFileNumber);
  EXPECT_EQ(error_code([&] { port.discard_input(); }), kBadFileNumber);
  EXPECT_EQ(error_code([&] { port.open("/dev/no-such-sensor-port"); }), kDeviceUnavailable);
  EXPECT_EQ(error_code([&] { port.open("/dev/null"); }), kDeviceUnavailable);  // not a serial line
  EXPECT_FALSE(port.is_open());
}

TEST_F(PtyPort, HangUpFailsReadsAndWritesAtOnce) {
  port.open(pty.slave_path());
  pty.close_master();
  EXPECT_EQ(error_code([&] { static_cast<void>(port.read_byte()); }), kDeviceIoError);
  EXPECT_EQ(error_code([&] { port.write(std::vector<std::uint8_t>{1}); }), kDeviceIoError);
  port.close();
}

TEST_F(PtyPort, TerminationSignalEndsAReadThatWaits) {
  port.open(pty.slave_path());
  // Blocked by the watch, so it waits until the read looks for it.
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  EXPECT_THROW(static_cast<void>(port.read_byte()), Terminated);
}

}  // namespace
}  // namespace pelm

namespace pelm {
namespace {

// While the port is open, an emergency end (the signal thread's, when the
// main thread is stuck) gives the line its own settings back; once closed,
// the port is no longer the cleanup's to touch.
TEST_F(PtyPort, OpenPortIsRegisteredForAnEmergencyEnd) {
  ExitCleanup cleanup;
  PosixSerialPort registered(signals, &cleanup);
  termios cooked = line();
  cooked.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &cooked), 0);
  registered.open(pty.slave_path());
  ASSERT_EQ(line().c_lflag & ICANON, 0U);
  cleanup.put_back();
  EXPECT_EQ(line().c_lflag & (ICANON | ECHO), cooked.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(exclusive());

  registered.open(pty.slave_path());
  registered.close();
  termios changed = line();
  changed.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &changed), 0);
  cleanup.put_back();
  EXPECT_EQ(line().c_lflag & ICANON, 0U);
}

}  // namespace
}  // namespace pelm
