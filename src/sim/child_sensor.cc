#include "sim/child_sensor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "sim/pty.h"
#include "sim/sensor_server.h"

namespace pelm::sim {
namespace {

// Everything the child inherited but the pty: the program's terminal, its
// signal descriptor, any file it had open.
void close_all_but(int a, int b) {
  if (a > b) std::swap(a, b);
  if (a > 3) close_range(3, static_cast<unsigned>(a - 1), 0);
  if (b > a + 1) close_range(static_cast<unsigned>(a + 1), static_cast<unsigned>(b - 1), 0);
  close_range(static_cast<unsigned>(b + 1), ~0U, 0);
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (null > 2) ::close(null);
  }
}

[[noreturn]] void run_child(Pty& pty, const SimOptions& options, pid_t parent) {
  // Its own process group, so that Ctrl-C at the terminal reaches only the
  // program, which then ends the child itself.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(0);
  close_all_but(pty.master(), pty.slave());
  int status = 1;
  try {
    status = serve_until_signal(pty, options);
  } catch (...) {
  }
  _exit(status);
}

}  // namespace

ChildSensor start_child(const SimOptions& options) {
  Pty pty = Pty::open_raw();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) run_child(pty, options, parent);
  // The parent keeps nothing of the pair: the port is opened by its path,
  // and the child's hang-up must reach the program's side.
  return ChildSensor(pid, pty.slave_path());
}

ChildSensor::ChildSensor(ChildSensor&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), device_(std::move(other.device_)) {}

ChildSensor& ChildSensor::operator=(ChildSensor&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
    device_ = std::move(other.device_);
  }
  return *this;
}

void ChildSensor::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace pelm::sim
