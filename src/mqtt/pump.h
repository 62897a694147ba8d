#pragma once

#include <optional>
#include <vector>

#include "services/mqtt_client.h"

namespace pelm {

struct PumpResult {
  std::vector<MqttEvent> events;
  bool woken = false;  // the other descriptor became readable
};

// One wait of a loop that runs a client: blocks in poll() on the client's
// socket and on `wake_fd` (another descriptor the loop watches, -1 for
// none) until one is ready, the client needs servicing or `deadline` has
// come, then lets the client do its work and returns what happened.
PumpResult pump(MqttClient& client, int wake_fd, std::optional<MqttClient::Time> deadline);

}  // namespace pelm
