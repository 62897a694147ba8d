#include "serial/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include "common/error.h"
#include "system/exit_cleanup.h"
#include "serial/own_terminal.h"
#include "system/signal_watch.h"
#include "sim/pty.h"
#include "support/test_support.h"
#include "support/unprivileged_scope.h"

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
  static struct stat stat_of(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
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
  // Every setting as it was found, the control characters and both speeds too.
  const termios restored = line();
  EXPECT_EQ(cfgetospeed(&restored), cfgetospeed(&original));
  EXPECT_EQ(cfgetispeed(&restored), cfgetispeed(&original));
  EXPECT_EQ(restored.c_iflag, original.c_iflag);
  EXPECT_EQ(restored.c_oflag, original.c_oflag);
  EXPECT_EQ(restored.c_lflag, original.c_lflag);
  EXPECT_EQ(restored.c_cflag, original.c_cflag);
  EXPECT_EQ(restored.c_line, original.c_line);
  EXPECT_EQ(std::memcmp(restored.c_cc, original.c_cc, sizeof original.c_cc), 0);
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
  // The superuser may open an exclusive line anyway; the advisory lock
  // still keeps a second holder out.
  PosixSerialPort second(signals);
  try {
    second.open(pty.slave_path());
    ADD_FAILURE() << "a second program took the line";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kDeviceUnavailable);
    EXPECT_NE(e.message().find("Another program holds it"), std::string::npos) << e.message();
  }
  EXPECT_FALSE(second.is_open());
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

TEST_F(PtyPort, UseOfAPortNotOpenIs52) {
  EXPECT_EQ(error_code([&] { port.write(std::vector<std::uint8_t>{1}); }), kBadFileNumber);
  EXPECT_EQ(error_code([&] { static_cast<void>(port.read_byte()); }), kBadFileNumber);
  EXPECT_EQ(error_code([&] { port.discard_input(); }), kBadFileNumber);
}

TEST_F(PtyPort, DevicesThatAreNoSensorPortAreRefusedInPlainWords) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("pelm-port-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "file") << "x";
  struct Case {
    std::string device;
    std::string message_start;
  } cases[] = {
      {"/dev/no-such-sensor-port", "cannot open /dev/no-such-sensor-port: No such file or directory. Plug"},
      {"/dev/null", "cannot use /dev/null: not a serial port (Inappropriate ioctl for device)"},
      {(folder / "file").string(), "cannot use " + (folder / "file").string() + ": not a serial port"},
      {folder.string(), "cannot use " + folder.string() + ": not a serial port (Is a directory)"},
  };
  for (const Case& c : cases) {
    try {
      port.open(c.device);
      ADD_FAILURE() << c.device << " was opened";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kDeviceUnavailable) << c.device;
      EXPECT_EQ(e.message().substr(0, c.message_start.size()), c.message_start);
      EXPECT_NE(e.message().find("--port"), std::string::npos) << e.message();
      EXPECT_EQ(e.detail().subject, c.device);
    }
    EXPECT_FALSE(port.is_open());
  }
  fs::remove_all(folder);
}

TEST_F(PtyPort, APortTheOperatorMayNotOpenIs70WithTheGroupToJoin) {
  // Root's device, as a serial port is; for a test run by its owner, one
  // the owner may not open either.
  ASSERT_EQ(fchmod(pty.slave(), geteuid() == 0 ? 0600 : 0), 0);
  UnprivilegedScope unprivileged;
  if (!unprivileged.permissions_apply()) GTEST_SKIP() << "cannot drop root rights, so permission bits are ignored";
  try {
    port.open(pty.slave_path());
    ADD_FAILURE() << "opened without permission";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kPermissionDenied);
    EXPECT_NE(e.message().find("Permission denied"), std::string::npos) << e.message();
    EXPECT_NE(e.message().find("usermod -aG"), std::string::npos) << e.message();
    EXPECT_NE(e.message().find("log out and in again"), std::string::npos) << e.message();
  }
}

// The program's own terminal as the sensor port would take the operator's
// keys and set the screen to 9600 baud raw.
TEST_F(PtyPort, TheProgramsOwnTerminalIsRefused) {
  EXPECT_FALSE(is_own_terminal(stat_of(pty.slave_path()).st_rdev));
  // The pty becomes this process's standard input for a moment.
  const int saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(pty.slave(), STDIN_FILENO), STDIN_FILENO);
  const bool own = is_own_terminal(stat_of(pty.slave_path()).st_rdev);
  std::string message;
  try {
    port.open(pty.slave_path());
  } catch (const Error& e) {
    message = e.message();
  }
  ASSERT_EQ(dup2(saved, STDIN_FILENO), STDIN_FILENO);
  ::close(saved);
  EXPECT_TRUE(own);
  EXPECT_FALSE(port.is_open());
  EXPECT_NE(message.find("it is the terminal pelm runs in"), std::string::npos) << message;
  // /dev/tty is the controlling terminal, whichever that is.
  EXPECT_TRUE(is_own_terminal(stat_of("/dev/tty").st_rdev));
}

TEST_F(PtyPort, AReadWithALimitEndsWithNothingWhenTheLineIsSilent) {
  port.open(pty.slave_path());
  EXPECT_EQ(port.read_byte_within(std::chrono::milliseconds(20)), std::nullopt);
  EXPECT_EQ(port.read_byte_within(std::chrono::milliseconds(0)), std::nullopt);
  const std::uint8_t bytes[] = {7, 8};
  ASSERT_EQ(::write(pty.master(), bytes, sizeof bytes), 2);
  EXPECT_EQ(port.read_byte_within(std::chrono::milliseconds(1000)), 7);
  EXPECT_EQ(port.read_byte_within(std::chrono::milliseconds(0)), 8);  // already here: no wait
}

TEST_F(PtyPort, HangUpFailsReadsAndWritesAtOnce) {
  port.open(pty.slave_path());
  pty.close_master();
  try {
    static_cast<void>(port.read_byte());
    ADD_FAILURE() << "read from a line that hung up";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kDeviceIoError);
    EXPECT_EQ(e.message().rfind("lost the line to " + pty.slave_path() + ": the device hung up.", 0), 0U)
        << e.message();
  }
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
