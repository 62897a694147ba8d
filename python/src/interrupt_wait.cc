/*
 * Waits on descriptors with the GIL released while still letting Python's signal handlers run
 * promptly. wait_any lends the write end of its own pipe to Python as wake-up descriptor, polls
 * the read end beside the caller's descriptors, and runs the handlers whenever a signal shows up.
 * The wait ends with a ready descriptor, a passed deadline or an exception.
 */
#include "interrupt_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "system/signal_watch.h"

namespace pelm::python {
namespace {

namespace py = pybind11;

constexpr std::size_t kMostWatched = 4;

bool in_main_thread() {
  const py::module_ threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Python's wake-up descriptor is ours while it lives, in the main thread
// only: elsewhere Python neither allows the change nor runs handlers.
class WakeupDescriptor {
 public:
  // set_wakeup_fd returns the descriptor it replaces, -1 for none. The warning is off because a
  // full pipe still wakes the poll, so a lost byte does no harm.
  explicit WakeupDescriptor(int fd) : taken_(in_main_thread()) {
    if (taken_) previous_ = set_wakeup_fd(fd, false);
  }
  ~WakeupDescriptor() {
    if (!taken_) return;
    try {
      set_wakeup_fd(previous_, true);
    } catch (const py::error_already_set&) {
      // The previous descriptor was closed meanwhile: none is left.
    }
  }
  WakeupDescriptor(const WakeupDescriptor&) = delete;
  WakeupDescriptor& operator=(const WakeupDescriptor&) = delete;
  int previous() const { return previous_; }

 private:
  static int set_wakeup_fd(int fd, bool warn_on_full_buffer) {
    const py::object set = py::module_::import("signal").attr("set_wakeup_fd");
    return set(fd, py::arg("warn_on_full_buffer") = warn_on_full_buffer).cast<int>();
  }

  bool taken_;
  int previous_ = -1;
};

}  // namespace

InterruptWait::InterruptWait() {
  int fds[2];
  // Non-blocking at both ends: the signal handler must not hang on a full pipe, and drain() relies
  // on a read that fails once the pipe is empty.
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  wake_read_ = fds[0];
  wake_write_ = fds[1];
}

InterruptWait::~InterruptWait() {
  ::close(wake_read_);
  ::close(wake_write_);
}

void InterruptWait::check_signals() {
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

void InterruptWait::drain(int previous) const {
  std::array<char, 64> bytes;
  for (;;) {
    const ssize_t n = ::read(wake_read_, bytes.data(), bytes.size());
    if (n <= 0) return;
    // Best effort, as Python's own handler writes it: never blocks.
    if (previous >= 0) {
      const ssize_t passed = ::write(previous, bytes.data(), static_cast<std::size_t>(n));
      static_cast<void>(passed);
    }
  }
}

void InterruptWait::wait_any(std::span<pollfd> fds, Deadline deadline) {
  using Clock = std::chrono::steady_clock;
  if (fds.size() > kMostWatched) throw std::invalid_argument("wait_any watches at most 4 descriptors");
  const WakeupDescriptor wakeup(wake_write_);
  // A signal that came before the descriptor was ours is seen here.
  check_signals();
  // Slot 0 is the pipe, so the caller's descriptor i sits at i + 1.
  std::array<pollfd, kMostWatched + 1> all{};
  std::copy(fds.begin(), fds.end(), all.begin() + 1);
  for (;;) {
    all[0] = {wake_read_, POLLIN, 0};
    int n = 0;
    int err = 0;
    {
      const py::gil_scoped_release released;
      timespec timeout{};
      // Worked out anew each round, so signals that raise nothing don't lengthen the wait.
      if (deadline) timeout = poll_timeout(*deadline - Clock::now());
      n = ::ppoll(all.data(), fds.size() + 1, deadline ? &timeout : nullptr, nullptr);
      // Saved before the guard takes the GIL back, which may change errno.
      err = errno;
    }
    if (n < 0 && err != EINTR) throw std::system_error(err, std::generic_category(), "ppoll");
    if (n < 0 || all[0].revents != 0) {
      // Drained before the check: a signal that comes between the two writes a new byte and wakes
      // the next poll. The other way round, its byte could be thrown away unseen.
      drain(wakeup.previous());
      check_signals();
      // A caller's descriptor that was ready in the same round is not lost, as poll reports it
      // again while it stays ready.
      continue;
    }
    bool ready = false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      fds[i].revents = all[i + 1].revents;
      ready = ready || fds[i].revents != 0;
    }
    // n == 0 is the deadline; the caller then finds all its revents at 0.
    if (ready || n == 0) return;
  }
}

}  // namespace pelm::python
