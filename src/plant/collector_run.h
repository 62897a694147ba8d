#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "plant/collector.h"
#include "services/mqtt_client.h"

namespace pelm::plant {

struct CollectorRetry {
  std::chrono::milliseconds pause{500};
  std::chrono::milliseconds after_refusal{10000};
  // What comes is stored in one transaction at most this long after the
  // first of it came, or once this many messages wait: a commit per
  // message would make the disk's flush the collector's pace.
  std::chrono::milliseconds linger{50};
  std::size_t most_pending = 1000;
};

// Runs the collector on the client until `end_fd` becomes readable (an end
// signal): connects, subscribes to the group, stores what comes in
// transactions of many messages (see CollectorRetry), and connects again after a loss. `say` tells
// the operator what changes (connected, lost, refused), a line each.
void run_collector(MqttClient& client, Collector& collector, int end_fd, const std::string& broker,
                   const std::function<void(std::string_view)>& say, CollectorRetry retry = {});

}  // namespace pelm::plant
