#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "common/raw_frame.h"
#include "services/mqtt_client.h"
#include "sparkplug/outbox.h"
#include "sparkplug/payload.h"
#include "sparkplug/topic.h"

namespace pelm::sparkplug {

// Where a station stands in the plant's namespace: its group, its own name
// (the edge node) and its pad's (the device).
struct NodeIdentity {
  std::string group = "pelm";
  std::string edge_node;
  std::string device;
};

// What the station's birth certificate tells about it.
struct NodeFacts {
  std::string software_version;
  std::string reference;    // name@version, empty when none is in use
  std::string calibration;  // empty when the pad is not calibrated
  bool operator==(const NodeFacts&) const = default;
};

namespace node_metric {
inline constexpr std::string_view kBdSeq = "bdSeq";
inline constexpr std::string_view kRebirth = "Node Control/Rebirth";
// The plant's request to send again what it may have lost: the
// inspections decided from this time on (ms since 1970 UTC).
inline constexpr std::string_view kResendFrom = "Node Control/Resend From";
inline constexpr std::string_view kSoftware = "Properties/Software Version";
inline constexpr std::string_view kReference = "Properties/Reference";
inline constexpr std::string_view kCalibration = "Properties/Calibration";
}  // namespace node_metric

// The station as an edge node: its birth and death certificates, its pad's,
// and its inspections, in the order the protocol asks for, over whatever
// connection the client has. It keeps no time and makes no connection of
// its own; the one that runs it hands it the client's events.
class EdgeNode {
 public:
  using WallMs = std::function<std::uint64_t()>;
  // At most this many inspections are on their way to the broker at once.
  static constexpr std::size_t kInFlight = 32;
  // At most this many inspections go again for one request of the plant's.
  static constexpr std::size_t kResendLimit = 10000;

  EdgeNode(NodeIdentity identity, NodeFacts facts, MqttClient& client, Outbox& outbox, WallMs now_ms);

  // The session for the next connection: a new bdSeq, and the NDEATH that
  // carries it as the will.
  MqttSession next_session();
  void handle(const MqttEvent& event);

  // A new inspection waits in the outbox; it goes out when it can.
  void inspection_stored();
  void pad_lost();
  void pad_found();
  // A new reference or calibration: the node is born again with it.
  void set_facts(const NodeFacts& facts);
  // A frame for the live view, sent at once or not at all: never queued.
  // Its metric carries `taken_ms`, when the pad was read, not when it went.
  // False when it could not go (offline, or the pad is lost).
  bool publish_frame(const RawFrame& raw, std::uint64_t taken_ms);

  // Inspections decided from `ms` on go out live in the first session, when
  // it comes at the first attempt: a station that starts its link as it
  // inspects has not kept them from a broker that was away. Without this,
  // all that was decided before a session began goes out historical.
  void live_from(std::uint64_t ms) { live_from_ms_ = ms; }

  // Before a goodbye to the broker, which drops the will: the death
  // certificate is sent by hand instead.
  void say_goodbye();

  struct Status {
    bool online = false;
    std::size_t waiting = 0;
    std::string problem;  // why it is offline, in the library's words
    bool has_failed = false;  // a connection has failed or been refused since the start
    bool reached = false;     // a connection has come up since the start
  };
  Status status();

 private:
  void come_online();
  void go_offline(std::string problem);
  void publish_births();
  void publish_pad_birth();
  void send_waiting();
  void handle_command(const MqttEvent& event);
  void send_again_from(std::int64_t time_ms);
  bool is_in_flight(std::int64_t key) const;
  int publish(const std::string& topic, std::vector<Metric> metrics, int qos);
  std::string topic_for(MessageType type) const;

  NodeIdentity identity_;
  NodeFacts facts_;
  MqttClient& client_;
  Outbox& outbox_;
  WallMs now_ms_;

  std::uint64_t bd_seq_ = 0;          // of the session in use
  std::uint64_t next_bd_seq_ = 0;
  std::uint64_t seq_ = 0;
  bool online_ = false;
  bool pad_up_ = true;
  std::uint64_t birth_ms_ = 0;        // when this session's NBIRTH went out
  std::uint64_t live_since_ms_ = 0;   // inspections decided before this are historical
  std::optional<std::uint64_t> live_from_ms_;
  bool has_failed_ = false;
  bool reached_ = false;
  std::int64_t last_queued_ = 0;      // the last outbox key sent in this session
  std::int64_t sent_again_through_ = 0;  // keys up to this went before and go again
  std::map<int, std::int64_t> in_flight_;  // message id -> outbox key
  std::string problem_ = "not connected yet";
};

}  // namespace pelm::sparkplug
