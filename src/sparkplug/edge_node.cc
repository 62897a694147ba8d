#include "sparkplug/edge_node.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/error.h"
#include "sparkplug/inspection_metrics.h"

namespace pelm::sparkplug {
namespace {

Metric named(std::string_view name, DataType type, MetricValue value, std::uint64_t time_ms) {
  Metric m;
  m.name = std::string(name);
  m.type = type;
  m.value = std::move(value);
  m.timestamp = time_ms;
  return m;
}

std::string or_none(const std::string& text) { return text.empty() ? "none" : text; }

}  // namespace

EdgeNode::EdgeNode(NodeIdentity identity, NodeFacts facts, MqttClient& client, Outbox& outbox, WallMs now_ms)
    : identity_(std::move(identity)),
      facts_(std::move(facts)),
      client_(client),
      outbox_(outbox),
      now_ms_(std::move(now_ms)) {
  // Every topic is made once here, so a name that cannot be one stops the
  // station before it connects.
  (void)topic_for(MessageType::kNBirth);
  (void)topic_for(MessageType::kDBirth);
}

std::string EdgeNode::topic_for(MessageType type) const {
  return topic_name({identity_.group, type, identity_.edge_node, identity_.device});
}

MqttSession EdgeNode::next_session() {
  bd_seq_ = next_bd_seq_;
  next_bd_seq_ = (next_bd_seq_ + 1) % 256;
  Payload death;
  death.timestamp = now_ms_();
  death.metrics.push_back(named(node_metric::kBdSeq, DataType::kInt64, bd_seq_, *death.timestamp));
  MqttSession session;
  session.client_id = identity_.group + "/" + identity_.edge_node;
  session.clean = true;
  session.will = MqttWill{topic_for(MessageType::kNDeath), encode(death), 1};
  return session;
}

void EdgeNode::handle(const MqttEvent& event) {
  switch (event.kind) {
    case MqttEvent::Kind::kConnected:
      come_online();
      break;
    case MqttEvent::Kind::kRefused:
      go_offline("the broker refused the connection: " + event.reason);
      break;
    case MqttEvent::Kind::kDisconnected:
      // A refusal is followed by the end of the connection; its reason is
      // the one worth keeping.
      if (online_ || problem_.rfind("the broker refused", 0) != 0) go_offline(event.reason);
      break;
    case MqttEvent::Kind::kPublished: {
      const auto it = in_flight_.find(event.message_id);
      if (it == in_flight_.end()) break;
      outbox_.mark_sent(it->second);
      in_flight_.erase(it);
      send_waiting();
      break;
    }
    case MqttEvent::Kind::kMessage:
      handle_command(event);
      break;
    case MqttEvent::Kind::kSubscribed:
      break;
  }
}

void EdgeNode::come_online() {
  online_ = true;
  reached_ = true;
  problem_.clear();
  in_flight_.clear();
  last_queued_ = 0;
  client_.subscribe(topic_for(MessageType::kNCmd), 1);
  publish_births();
  live_since_ms_ = live_from_ms_ && !has_failed_ ? std::min(*live_from_ms_, birth_ms_) : birth_ms_;
  send_waiting();
}

void EdgeNode::go_offline(std::string problem) {
  has_failed_ = true;
  online_ = false;
  problem_ = std::move(problem);
  // What was on its way and not acknowledged waits in the outbox still and
  // goes again, marked historical, in the next session.
  in_flight_.clear();
}

void EdgeNode::publish_births() {
  birth_ms_ = now_ms_();
  seq_ = 0;
  std::vector<Metric> node;
  node.push_back(named(node_metric::kBdSeq, DataType::kInt64, bd_seq_, birth_ms_));
  node.push_back(named(node_metric::kRebirth, DataType::kBoolean, false, birth_ms_));
  node.push_back(named(node_metric::kResendFrom, DataType::kInt64, std::uint64_t{0}, birth_ms_));
  node.push_back(named(node_metric::kSoftware, DataType::kString, facts_.software_version, birth_ms_));
  node.push_back(named(node_metric::kReference, DataType::kString, or_none(facts_.reference), birth_ms_));
  node.push_back(named(node_metric::kCalibration, DataType::kString, or_none(facts_.calibration), birth_ms_));
  publish(topic_for(MessageType::kNBirth), std::move(node), 0);
  if (pad_up_) publish_pad_birth();
}

void EdgeNode::publish_pad_birth() {
  publish(topic_for(MessageType::kDBirth), pad_birth_metrics(), 0);
}

void EdgeNode::send_waiting() {
  while (online_ && pad_up_ && in_flight_.size() < kInFlight) {
    const auto entries = outbox_.waiting(last_queued_, kInFlight - in_flight_.size());
    if (entries.empty()) return;
    for (const Outbox::Entry& entry : entries) {
      if (is_in_flight(entry.key)) {
        last_queued_ = entry.key;  // on its way already, after a request to send again
        continue;
      }
      // An inspection decided before this session began has waited for
      // the broker: the plant's systems must not take it for the present.
      // One that goes again is history whenever it was decided.
      const bool historical =
          entry.report.time_ms < static_cast<std::int64_t>(live_since_ms_) || entry.key <= sent_again_through_;
      const int id = publish(topic_for(MessageType::kDData), inspection_metrics(entry.report, historical), 1);
      if (!online_) return;
      in_flight_[id] = entry.key;
      last_queued_ = entry.key;
    }
  }
}

void EdgeNode::handle_command(const MqttEvent& event) {
  const auto topic = parse_topic(event.topic);
  if (!topic || topic->type != MessageType::kNCmd || topic->edge_node != identity_.edge_node) return;
  Payload command;
  try {
    command = decode(event.payload);
  } catch (const Error&) {
    return;  // a command that cannot be read asks for nothing
  }
  for (const Metric& m : command.metrics) {
    const bool* asked = std::get_if<bool>(&m.value);
    if (m.name == node_metric::kRebirth && asked != nullptr && *asked && online_) publish_births();
    const std::uint64_t* from = std::get_if<std::uint64_t>(&m.value);
    if (m.name == node_metric::kResendFrom && from != nullptr && online_) {
      // An Int64 on the wire: a time before 1970 asks for everything kept.
      send_again_from(*from > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : static_cast<std::int64_t>(*from));
    }
  }
}

void EdgeNode::send_again_from(std::int64_t time_ms) {
  try {
    const std::int64_t newest = outbox_.send_again_from(time_ms, kResendLimit);
    if (newest == 0) return;
    sent_again_through_ = std::max(sent_again_through_, newest);
  } catch (const Error&) {
    return;  // the history is busy: the plant asks again at the next birth
  }
  // What goes again comes before what this session has sent.
  last_queued_ = 0;
  send_waiting();
}

bool EdgeNode::is_in_flight(std::int64_t key) const {
  return std::any_of(in_flight_.begin(), in_flight_.end(), [key](const auto& sent) { return sent.second == key; });
}

void EdgeNode::inspection_stored() { send_waiting(); }

void EdgeNode::pad_lost() {
  if (!pad_up_) return;
  pad_up_ = false;
  if (online_) publish(topic_for(MessageType::kDDeath), {}, 0);
}

void EdgeNode::pad_found() {
  if (pad_up_) return;
  pad_up_ = true;
  if (!online_) return;
  publish_pad_birth();
  send_waiting();
}

void EdgeNode::set_facts(const NodeFacts& facts) {
  if (facts == facts_) return;
  facts_ = facts;
  if (online_) publish_births();
}

bool EdgeNode::publish_frame(const RawFrame& raw, std::uint64_t taken_ms) {
  if (!online_ || !pad_up_) return false;
  publish(topic_for(MessageType::kDData), frame_metrics(raw, taken_ms), 0);
  return online_;
}

void EdgeNode::say_goodbye() {
  if (!online_) return;
  Payload death;
  death.timestamp = now_ms_();
  death.metrics.push_back(named(node_metric::kBdSeq, DataType::kInt64, bd_seq_, *death.timestamp));
  try {
    client_.publish(topic_for(MessageType::kNDeath), encode(death), 0);
  } catch (const Error&) {
    // Gone already: the broker sends the will.
  }
  go_offline("the station has ended");
}

EdgeNode::Status EdgeNode::status() { return {online_, outbox_.count_waiting(), problem_, has_failed_, reached_}; }

int EdgeNode::publish(const std::string& topic, std::vector<Metric> metrics, int qos) {
  Payload payload;
  payload.timestamp = now_ms_();
  payload.seq = seq_;
  seq_ = (seq_ + 1) % 256;
  payload.metrics = std::move(metrics);
  try {
    return client_.publish(topic, encode(payload), qos);
  } catch (const Error& error) {
    go_offline(error.message());
    return 0;
  }
}

}  // namespace pelm::sparkplug
