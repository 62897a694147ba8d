#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mqtt/mosquitto_client.h"
#include "sparkplug/payload.h"
#include "sparkplug/topic.h"

namespace pelm::testing {

// A subscriber to a group's messages, as a plant's system would be: a kept
// session, so that the broker holds what comes while it reconnects after a
// broker restart. It keeps every message it got, decoded.
class BrokerWatcher {
 public:
  struct Message {
    sparkplug::Topic topic;
    sparkplug::Payload payload;
  };
  BrokerWatcher(const std::string& url, const std::string& group, const std::string& id = "watcher");

  // Connects and subscribes; true once a message of its own has come back
  // through the subscription, so nothing sent after this is missed.
  bool start();
  // Takes messages (connecting again as needed) until `holds` is true of
  // those got so far; false after a guard of 30 s.
  bool wait_until(const std::function<bool(const std::vector<Message>&)>& holds);
  const std::vector<Message>& messages() const { return messages_; }
  // The messages of one type, in the order they came.
  std::vector<Message> of_type(sparkplug::MessageType type) const;

 private:
  void take(const MqttEvent& event);
  MosquittoClient client_;
  std::string group_;
  std::string id_;
  // When to connect next; none while a connection is up or being made.
  std::optional<std::chrono::steady_clock::time_point> retry_ = std::chrono::steady_clock::now();
  bool subscribed_ = false;
  bool probe_back_ = false;
  std::vector<Message> messages_;
};

}  // namespace pelm::testing
