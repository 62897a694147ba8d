/*
 * Records calls to an MQTT client without any network. connect() opens it at once and raises no
 * event, publish() numbers and stores messages while it is open, and service() hands back nothing.
 * Acknowledgements and link events come from the test, which builds them with ack() or of().
 */
#pragma once

#include <string>
#include <vector>

#include "common/error.h"
#include "services/mqtt_client.h"

namespace pelm {

// Keeps what the code sends; the test plays the broker's side by handing
// the code events.
class FakeMqttClient : public MqttClient {
 public:
  struct Sent {
    std::string topic;
    std::string payload;
    int qos = 0;
    int id = 0;
  };

  void connect(const MqttSession& session) override {
    sessions.push_back(session);
    open = true;
  }
  void disconnect() override { open = false; }
  int publish(std::string_view topic, std::string_view payload, int qos) override {
    // Checked before anything is recorded, so a refused message leaves `sent` and `last_id` as
    // they were.
    if (!open) throw Error(kDeviceIoError, "the client is not connected");
    // Ids start at 1 and run on over reconnects: after two messages, a disconnect() and a new
    // connect(), the next is 3.
    sent.push_back({std::string(topic), std::string(payload), qos, ++last_id});
    return last_id;
  }
  void subscribe(std::string_view pattern, int) override { subscriptions.emplace_back(pattern); }
  int descriptor() const override { return -1; }
  bool wants_write() const override { return false; }
  Time next_service(Time) const override { return Time::max(); }
  std::vector<MqttEvent> service(bool, bool) override { return {}; }

  // The broker's acknowledgement of message `id`.
  static MqttEvent ack(int id) {
    MqttEvent event;
    event.kind = MqttEvent::Kind::kPublished;
    event.message_id = id;
    return event;
  }
  static MqttEvent of(MqttEvent::Kind kind, std::string reason = {}) {
    MqttEvent event;
    event.kind = kind;
    event.reason = std::move(reason);
    return event;
  }

  std::vector<MqttSession> sessions;
  std::vector<Sent> sent;
  std::vector<std::string> subscriptions;
  bool open = false;
  int last_id = 0;
};

}  // namespace pelm
