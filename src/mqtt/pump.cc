/*
 * Joins the client's next service time and the caller's deadline into one poll() timeout, then
 * passes what is ready to client.service(), which also runs after a plain timeout so that timed
 * work gets done.
 */
#include "mqtt/pump.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace pelm {
namespace {

// No time, or Time::max(), waits without limit (-1); 1.2 ms becomes 2. The cap of 60 s means
// pump() may return before the deadline with nothing to report, so callers loop.
int timeout_ms(MqttClient::Time now, std::optional<MqttClient::Time> until) {
  if (!until || *until == MqttClient::Time::max()) return -1;
  if (*until <= now) return 0;
  // Rounded up, so that the wait never ends just before what it waits for.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

}  // namespace

PumpResult pump(MqttClient& client, int wake_fd, std::optional<MqttClient::Time> deadline) {
  const auto now = std::chrono::steady_clock::now();
  auto until = client.next_service(now);
  if (deadline) until = std::min(until, *deadline);
  pollfd fds[2] = {{client.descriptor(), static_cast<short>(POLLIN | (client.wants_write() ? POLLOUT : 0)), 0},
                   {wake_fd, POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeout_ms(now, until));
  PumpResult result;
  // An interrupted wait counts as nothing ready and the client is still serviced; other failures
  // return an empty result without servicing it.
  if (ready < 0 && errno != EINTR) return result;
  // A hangup or error counts as readable, so that the client is told to read and can meet the
  // closed socket there.
  const bool readable = ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  const bool writable = ready > 0 && (fds[0].revents & POLLOUT) != 0;
  result.woken = ready > 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0;
  result.events = client.service(readable, writable);
  return result;
}

}  // namespace pelm
