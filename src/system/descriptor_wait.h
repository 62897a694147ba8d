#pragma once

#include <poll.h>

#include <chrono>
#include <optional>
#include <span>

namespace pelm {

// The one way the program blocks on descriptors: a poll() that also watches
// whatever may end the wait early, so that no wait can outlast the
// operator's wish to stop. For the program that is the end signals
// (SignalWatch, which raises Terminated); a host the line code runs inside
// may watch its own interrupts instead and raise them its own way.
class DescriptorWait {
 public:
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;

  virtual ~DescriptorWait() = default;

  // Blocks until one of `fds` reports an event (their revents are filled
  // in) or the deadline has passed; without a deadline, for ever. Negative
  // descriptors are left out, as poll() leaves them. The deadline is kept to
  // the nanosecond, so a loop that waits for it does not wake early and spin.
  virtual void wait_any(std::span<pollfd> fds, Deadline deadline) = 0;

  // Blocks until `fd` reports one of `events` (or POLLHUP/POLLERR/POLLNVAL)
  // and returns its revents. A negative fd waits for the ends only, up to
  // `timeout` (negative: for ever), and returns 0 on a time-out.
  short wait(int fd, short events, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
  // The same up to a point in time, to the nanosecond: returns 0 only once
  // the deadline has passed, so a caller that waits for something due then
  // never wakes early to find it still due.
  short wait_until(int fd, short events, std::chrono::steady_clock::time_point deadline);
  void sleep_for(std::chrono::milliseconds duration);

 protected:
  DescriptorWait() = default;
  DescriptorWait(const DescriptorWait&) = default;
  DescriptorWait& operator=(const DescriptorWait&) = default;

 private:
  short wait_events(int fd, short events, Deadline deadline);
};

}  // namespace pelm
