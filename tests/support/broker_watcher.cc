/*
 * Runs a subscriber on the calling thread: messages are taken in only while wait_until() loops.
 * That loop connects when `retry_` falls due, subscribes on the first connection and hands
 * incoming messages to take(). start() uses the same loop to wait for the watcher's own probe
 * message.
 */
#include "support/broker_watcher.h"

#include <algorithm>

#include "mqtt/pump.h"

namespace pelm::testing {

BrokerWatcher::BrokerWatcher(const std::string& url, const std::string& group, const std::string& id)
    : client_(parse_broker_url(url)), group_(group), id_(id) {}

bool BrokerWatcher::start() {
  return wait_until([this](const std::vector<Message>&) { return probe_back_; });
}

bool BrokerWatcher::wait_until(const std::function<bool(const std::vector<Message>&)>& holds) {
  using Clock = std::chrono::steady_clock;
  // One limit for the whole call, reconnects included.
  const auto guard = Clock::now() + std::chrono::seconds(30);
  while (!holds(messages_)) {
    if (Clock::now() >= guard) return false;
    if (retry_ && Clock::now() >= *retry_) {
      // Cleared so that no second connect starts meanwhile; a disconnect event sets it again, 100
      // ms ahead.
      retry_.reset();
      MqttSession session;
      session.client_id = id_;
      // The broker keeps the subscription over a reconnect, so `subscribed_` is never reset.
      session.clean = false;
      client_.connect(session);
    }
    for (const MqttEvent& event : pump(client_, -1, retry_ ? std::min(*retry_, guard) : guard).events) {
      if (event.kind == MqttEvent::Kind::kConnected && !subscribed_) {
        client_.subscribe(sparkplug::group_filter(group_), 1);
        subscribed_ = true;
        // Sent after the subscription under the watcher's own id, by which take() knows it.
        client_.publish(sparkplug::topic_name({group_, sparkplug::MessageType::kNData, id_, ""}),
                        sparkplug::encode({}), 1);
      }
      if (event.kind == MqttEvent::Kind::kDisconnected) retry_ = Clock::now() + std::chrono::milliseconds(100);
      if (event.kind == MqttEvent::Kind::kMessage) take(event);
    }
  }
  return true;
}

void BrokerWatcher::take(const MqttEvent& event) {
  const auto topic = sparkplug::parse_topic(event.topic);
  if (!topic) return;
  // A station with the same id as the watcher would be taken for the probe and its messages
  // dropped.
  if (topic->edge_node == id_) {
    probe_back_ = true;
    return;
  }
  messages_.push_back({*topic, sparkplug::decode(event.payload)});
}

std::vector<BrokerWatcher::Message> BrokerWatcher::of_type(sparkplug::MessageType type) const {
  std::vector<Message> out;
  for (const Message& m : messages_) {
    if (m.topic.type == type) out.push_back(m);
  }
  return out;
}

}  // namespace pelm::testing
