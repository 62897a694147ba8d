#include "serial/posix_serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/error.h"
#include "system/exit_cleanup.h"
#include "serial/own_terminal.h"
#include "serial/port_errors.h"
#include "system/descriptor_wait.h"
#include "system/write_all.h"

namespace pelm {
namespace {

constexpr tcflag_t kRawInputOff =
    IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IMAXBEL;
constexpr tcflag_t kRawLocalOff = ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN;
constexpr tcflag_t kLineControl = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CREAD | CLOCAL;
constexpr tcflag_t kSensorLine = CS8 | CSTOPB | CREAD | CLOCAL;

// Every byte 0..255 must arrive as data: Linux starts a serial port with
// XON/XOFF on, which would swallow the raw values 17 and 19, and with CR to LF
// translation, which would turn 13 into 10.
void make_sensor_line(termios& t) {
  t.c_iflag &= ~kRawInputOff;
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~kRawLocalOff;
  t.c_cflag = (t.c_cflag & ~kLineControl) | kSensorLine;
  // The descriptor is non-blocking and waits happen in poll(), so a read
  // returns whatever has arrived.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
}

bool is_sensor_line(const termios& t) {
  return cfgetispeed(&t) == B9600 && cfgetospeed(&t) == B9600 && (t.c_cflag & kLineControl) == kSensorLine &&
         (t.c_iflag & kRawInputOff) == 0 && (t.c_oflag & OPOST) == 0 && (t.c_lflag & kRawLocalOff) == 0;
}

constexpr short kLineDead = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

void PosixSerialPort::open(const std::string& device) {
  close();
  fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw port_open_error(device, errno);
  device_ = device;
  try {
    take_device();
    configure();
  } catch (...) {
    ::close(fd_);  // also lets go of the advisory lock
    fd_ = -1;
    throw;
  }
  next_ = end_ = 0;
  errors_seen_ = line_errors();
  if (cleanup_ != nullptr) cleanup_->keep_line(fd_, original_);
}

// Refuses what is no serial line of its own before anything is set on it,
// then locks the line for this program.
void PosixSerialPort::take_device() {
  struct stat st{};
  if (::fstat(fd_, &st) != 0 || !S_ISCHR(st.st_mode)) throw not_a_serial_port_error(device_, "not a character device");
  if (is_own_terminal(st.st_rdev)) throw own_terminal_error(device_);
  if (!::isatty(fd_)) throw not_a_serial_port_error(device_, std::strerror(ENOTTY));
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throw port_busy_error(device_, "locked by another program");
    throw port_open_error(device_, errno);
  }
  int exclusive = 0;
  was_exclusive_ = ::ioctl(fd_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  if (::ioctl(fd_, TIOCEXCL) != 0) throw port_open_error(device_, errno);
}

void PosixSerialPort::configure() {
  if (tcgetattr(fd_, &original_) != 0) {
    const int err = errno;
    give_back_line();
    throw not_a_serial_port_error(device_, std::strerror(err));
  }
  termios line = original_;
  make_sensor_line(line);
  termios applied{};
  // A driver may refuse a setting without failing the call: read it back.
  const bool set = tcsetattr(fd_, TCSANOW, &line) == 0 && tcgetattr(fd_, &applied) == 0;
  if (!set || !is_sensor_line(applied)) {
    const int err = set ? EINVAL : errno;
    tcsetattr(fd_, TCSANOW, &original_);
    give_back_line();
    throw not_a_serial_port_error(device_, std::string("no 9600 8N2 raw: ") + std::strerror(err));
  }
  // Bytes that came in before the program took the line belong to no request.
  tcflush(fd_, TCIOFLUSH);
}

// The exclusive flag belongs to the device, not to this descriptor: it
// would outlive the close while another descriptor (such as a simulated
// sensor's) keeps the device open, and lock out the next open.
void PosixSerialPort::give_back_line() {
  if (!was_exclusive_) ::ioctl(fd_, TIOCNXCL);
}

void PosixSerialPort::close() {
  if (fd_ < 0) return;
  // Dropping pending output first means the driver has nothing to drain, so
  // neither restoring the settings nor the close can wait on the line.
  tcflush(fd_, TCOFLUSH);
  tcsetattr(fd_, TCSANOW, &original_);
  give_back_line();
  // Forgotten before the close, since the number may be reused at once.
  if (cleanup_ != nullptr) cleanup_->forget_line(fd_);
  ::close(fd_);
  fd_ = -1;
  next_ = end_ = 0;
  errors_seen_.reset();
}

void PosixSerialPort::require_open() const {
  if (fd_ < 0) throw Error(kBadFileNumber, "the sensor port is not open");
}

// False when the deadline passed first.
bool PosixSerialPort::wait_for(short events, Deadline deadline) {
  const short revents = deadline ? waits_.wait_until(fd_, events, *deadline) : waits_.wait(fd_, events);
  if (revents == 0) return false;
  // A hang-up with data still readable lets the read take the data first.
  if ((revents & kLineDead) != 0 && (revents & events) == 0) {
    throw port_io_error(device_, "lost the line to", "the device hung up");
  }
  return true;
}

void PosixSerialPort::write(std::span<const std::uint8_t> bytes) {
  require_open();
  const int error = write_all(fd_, std::as_bytes(bytes), [this] { wait_for(POLLOUT, std::nullopt); });
  if (error != 0) throw port_io_error(device_, "cannot write to", std::strerror(error));
}

std::optional<std::uint8_t> PosixSerialPort::read_byte_within(std::chrono::milliseconds limit) {
  require_open();
  Deadline deadline;
  if (limit >= std::chrono::milliseconds(0)) deadline = std::chrono::steady_clock::now() + limit;
  if (next_ == end_ && !refill(deadline)) return std::nullopt;
  return buffer_[next_++];
}

bool PosixSerialPort::has_buffered_byte() {
  if (fd_ < 0) return false;
  if (next_ < end_) return true;
  pollfd line{fd_, POLLIN, 0};
  return ::poll(&line, 1, 0) > 0 && line.revents != 0;
}

// False when no byte came before the deadline. With nothing buffered the
// byte is not there yet either, as a rule: the wait comes first, and the
// read after it finds what arrived.
bool PosixSerialPort::refill(Deadline deadline) {
  do {
    if (!wait_readable(deadline)) return false;
  } while (!refill_now());
  return true;
}

// What is buffered, or else one read of what the driver holds: a loop that
// woke for input costs one read, and none that comes back empty.
std::size_t PosixSerialPort::read_available(std::span<std::uint8_t> bytes) {
  require_open();
  if (bytes.empty() || (next_ == end_ && !refill_now())) return 0;
  const std::size_t n = std::min(bytes.size(), end_ - next_);
  std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(next_), n, bytes.begin());
  next_ += n;
  return n;
}

// One read of what the driver holds; false when it holds nothing.
bool PosixSerialPort::refill_now() {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      next_ = 0;
      end_ = static_cast<std::size_t>(n);
      check_line_errors();
      return true;
    }
    // End of file on a terminal device: the other side hung up.
    if (n == 0) throw port_io_error(device_, "lost the line to", "the device hung up");
    if (errno == EAGAIN) return false;
    if (errno != EINTR) throw port_io_error(device_, "cannot read from", std::strerror(errno));
  }
}

// Every wait of a read for the sensor's bytes.
bool PosixSerialPort::wait_readable(Deadline deadline) { return wait_for(POLLIN, deadline); }

void PosixSerialPort::discard_input() {
  require_open();
  if (tcflush(fd_, TCIFLUSH) != 0) throw port_io_error(device_, "cannot flush the input of", std::strerror(errno));
  next_ = end_ = 0;
  if (errors_seen_) errors_seen_ = line_errors();
}

std::optional<PosixSerialPort::LineErrors> PosixSerialPort::line_errors() const {
  serial_icounter_struct counts{};
  if (::ioctl(fd_, TIOCGICOUNT, &counts) != 0) return std::nullopt;
  return LineErrors{counts.frame, counts.parity, counts.overrun, counts.buf_overrun, counts.brk};
}

// A framing, parity or overrun error, or a break, means some byte of what
// was just read is not what the sensor sent. The bytes stay buffered; the
// caller learns that the line is unreliable.
void PosixSerialPort::check_line_errors() {
  if (!errors_seen_) return;
  const std::optional<LineErrors> now = line_errors();
  if (!now || *now == *errors_seen_) return;
  errors_seen_ = now;
  throw Error(kDeviceIoError, ErrorDetail{"bad bytes from", device_, ErrorDetail::Subject::kDevice,
                                          "framing, parity or overrun error, or a break",
                                          "Check the cable and that the sensor sends at 9600 baud"});
}

}  // namespace pelm
