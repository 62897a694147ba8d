#include "system/poll_input_wait.h"

#include <poll.h>

#include <array>

#include "common/error.h"
#include "system/descriptor_wait.h"

namespace pelm {

InputWait::Time PollInputWait::now() { return std::chrono::steady_clock::now(); }

void PollInputWait::wait_any(std::optional<Time> deadline, Watch watch) {
  std::array<pollfd, 2> fds = {{
      {keys_ != nullptr ? keys_->key_descriptor() : -1, POLLIN, 0},
      {watch == Watch::kKeysAndLine ? port_.descriptor() : -1, POLLIN, 0},
  }};
  waits_.wait_any(fds, deadline);
  if (keys_ != nullptr) keys_->check_key_events(fds[0].revents);
  // Without this the poll would report the dead line again at once, for ever.
  const short line = fds[1].revents;
  if ((line & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (line & POLLIN) == 0) {
    throw Error(kDeviceIoError, "the sensor line went dead");
  }
}

}  // namespace pelm
