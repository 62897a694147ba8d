#pragma once

#include <vector>

#include "mqtt/broker_address.h"
#include "services/mqtt_client.h"

struct mosquitto;
struct mosquitto_message;

namespace pelm {

// The client over libmosquitto, driven from the owner's poll(): the library
// runs no thread, and every call returns without waiting on the network
// (the broker's name is looked up as the connection starts).
class MosquittoClient final : public MqttClient {
 public:
  explicit MosquittoClient(BrokerAddress address);
  ~MosquittoClient() override;
  MosquittoClient(const MosquittoClient&) = delete;
  MosquittoClient& operator=(const MosquittoClient&) = delete;

  void connect(const MqttSession& session) override;
  void disconnect() override;
  int publish(std::string_view topic, std::string_view payload, int qos) override;
  void subscribe(std::string_view pattern, int qos) override;
  int descriptor() const override;
  bool wants_write() const override;
  Time next_service(Time now) const override;
  std::vector<MqttEvent> service(bool readable, bool writable) override;

 private:
  static void on_connect(mosquitto*, void* self, int rc);
  static void on_disconnect(mosquitto*, void* self, int rc);
  static void on_publish(mosquitto*, void* self, int mid);
  static void on_message(mosquitto*, void* self, const mosquitto_message* message);
  static void on_subscribe(mosquitto* mosq, void* self, int mid, int granted_count, const int* granted);
  void set_up(const MqttSession& session);
  // A loop call's failure: the connection is gone, once.
  void lost(int rc);

  BrokerAddress address_;
  mosquitto* mosq_ = nullptr;
  std::vector<MqttEvent> events_;
  bool open_ = false;  // a connection is up or being made
};

}  // namespace pelm
