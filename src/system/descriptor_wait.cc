#include "system/descriptor_wait.h"

namespace pelm {

short DescriptorWait::wait(int fd, short events, std::chrono::milliseconds timeout) {
  if (timeout.count() < 0) return wait_events(fd, events, std::nullopt);
  return wait_events(fd, events, std::chrono::steady_clock::now() + timeout);
}

short DescriptorWait::wait_until(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  return wait_events(fd, events, deadline);
}

void DescriptorWait::sleep_for(std::chrono::milliseconds duration) { wait(-1, 0, duration); }

// One descriptor, or none (a negative fd, which poll() leaves out): the
// same wait as wait_any's.
short DescriptorWait::wait_events(int fd, short events, Deadline deadline) {
  pollfd watched{fd, events, 0};
  wait_any(std::span<pollfd>(&watched, 1), deadline);
  return fd >= 0 ? watched.revents : 0;
}

}  // namespace pelm
