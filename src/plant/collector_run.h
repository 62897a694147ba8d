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
};

// Runs the collector on the client until `end_fd` becomes readable (an end
// signal): connects, subscribes to the group, stores what comes after each
// wait in one transaction, and connects again after a loss. `say` tells
// the operator what changes (connected, lost, refused), a line each.
void run_collector(MqttClient& client, Collector& collector, int end_fd, const std::string& broker,
                   const std::function<void(std::string_view)>& say, CollectorRetry retry = {});

}  // namespace pelm::plant
