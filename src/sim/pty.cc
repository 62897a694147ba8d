/*
 * Makes a pseudo-terminal pair and owns both descriptors. open_raw puts them into a Pty as soon as
 * they exist, so a throw from a later step closes them on the way out. The value -1 marks an end
 * that is closed or moved away, which lets the close methods run twice and the destructor follow a
 * move.
 */
#include "sim/pty.h"

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

namespace pelm::sim {
namespace {

// Reads errno, so it must come straight after the call that failed.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Adds to the flags already set, since F_SETFD and F_SETFL replace the whole set.
void add_flags(int fd, int fd_flags, int status_flags) {
  if (fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | fd_flags) != 0) fail("fcntl F_SETFD");
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | status_flags) != 0) fail("fcntl F_SETFL");
}

}  // namespace

Pty Pty::open_raw() {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
  Pty pty(master, slave, {});
  std::array<char, 128> name{};
  if (ptsname_r(master, name.data(), name.size()) != 0) fail("ptsname_r");
  pty.slave_path_ = name.data();
  add_flags(master, FD_CLOEXEC, O_NONBLOCK);
  add_flags(slave, FD_CLOEXEC, 0);
  termios raw{};
  if (tcgetattr(slave, &raw) != 0) fail("tcgetattr");
  cfmakeraw(&raw);
  if (tcsetattr(slave, TCSANOW, &raw) != 0) fail("tcsetattr");
  return pty;
}

Pty::Pty(int master, int slave, std::string slave_path)
    : master_(master), slave_(slave), slave_path_(std::move(slave_path)) {}

Pty::Pty(Pty&& other) noexcept
    : master_(std::exchange(other.master_, -1)),
      slave_(std::exchange(other.slave_, -1)),
      slave_path_(std::move(other.slave_path_)) {}

Pty& Pty::operator=(Pty&& other) noexcept {
  if (this != &other) {
    // The descriptors held so far would leak if they were overwritten unclosed.
    close_both();
    master_ = std::exchange(other.master_, -1);
    slave_ = std::exchange(other.slave_, -1);
    slave_path_ = std::move(other.slave_path_);
  }
  return *this;
}

Pty::~Pty() { close_both(); }

void Pty::close_master() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void Pty::close_slave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

void Pty::close_both() {
  close_slave();
  close_master();
}

}  // namespace pelm::sim
