#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelm {

// What a connection to the broker needs besides the broker's address: who
// this client is, and the message the broker sends for it when it goes
// without saying goodbye (a will).
struct MqttWill {
  std::string topic;
  std::string payload;
  int qos = 1;
};

struct MqttSession {
  std::string client_id;
  // A clean session starts afresh; a kept one (false) has the broker hold
  // this client's subscriptions and its QoS 1 messages while it is away.
  bool clean = true;
  std::optional<MqttWill> will;
  int keepalive_seconds = 10;
};

// What the broker did since the last look.
struct MqttEvent {
  enum class Kind {
    kConnected,     // the broker accepted the session
    kRefused,       // the broker answered and said no (login, identity)
    kDisconnected,  // the connection ended or could not be made
    kPublished,     // a QoS 1 message was acknowledged by the broker
    kMessage,       // a message arrived on a subscription
    kSubscribed,    // the broker answered a subscription: granted (from now on its
                    // messages come) unless `reason` says it refused
  };
  Kind kind = Kind::kDisconnected;
  int message_id = 0;  // kPublished, kSubscribed
  std::string topic;   // kMessage
  std::string payload; // kMessage
  std::string reason;  // kRefused, kDisconnected, a refused kSubscribed: in the library's words
};

// A client of one MQTT broker. It makes no thread of its own: the owner
// waits for descriptor() in its poll() (for writing too when wants_write()),
// then calls service(), which does the reading and writing that can be done
// without blocking and returns what happened.
class MqttClient {
 public:
  using Time = std::chrono::steady_clock::time_point;

  virtual ~MqttClient() = default;
  // Starts a connection; its outcome comes from service() later.
  virtual void connect(const MqttSession& session) = 0;
  // Says goodbye (the broker drops the will) and closes the connection.
  virtual void disconnect() = 0;
  // Queues a message and returns its id (which a kPublished event gives
  // back for QoS 1). Throws an Error when there is no connection.
  virtual int publish(std::string_view topic, std::string_view payload, int qos) = 0;
  virtual void subscribe(std::string_view pattern, int qos) = 0;

  // The socket to wait on, or -1 while there is none.
  virtual int descriptor() const = 0;
  virtual bool wants_write() const = 0;
  // When service() must run again even if the socket stays quiet (keeping
  // the connection alive).
  virtual Time next_service(Time now) const = 0;
  virtual std::vector<MqttEvent> service(bool readable, bool writable) = 0;
};

}  // namespace pelm
