/*
 * Turns a group's Sparkplug messages into rows for the plant store and works out which commands
 * its stations need. A message goes through take() and take_payload(), which decode it, update the
 * sets of born and asked stations in follow(), and queue an event and, where it carries one, an
 * inspection; flush() writes both queues together. Commands gather in a queue of their own until
 * take_commands(), since nothing here publishes. connected() has to come before the messages of a
 * new connection, because it empties the sets that hold for one connection.
 */
#include "plant/collector.h"

#include <utility>

#include "common/error.h"
#include "common/log_fields.h"
#include "sparkplug/edge_node.h"
#include "sparkplug/inspection_metrics.h"
#include "sparkplug/payload.h"
#include "sparkplug/topic.h"

namespace pelm::plant {
namespace {

using sparkplug::MessageType;

// The first metric of that name decides: one that holds no string gives null, just as a missing
// one does. The pointer leads into `payload` and lasts no longer than it.
const std::string* text_of(const sparkplug::Payload& payload, std::string_view name) {
  for (const auto& m : payload.metrics) {
    if (m.name == name) return std::get_if<std::string>(&m.value);
  }
  return nullptr;
}

std::optional<std::uint64_t> bd_seq_of(const sparkplug::Payload& payload) {
  for (const auto& m : payload.metrics) {
    const auto* value = std::get_if<std::uint64_t>(&m.value);
    if (m.name == sparkplug::node_metric::kBdSeq && value != nullptr) return *value;
  }
  return std::nullopt;
}

StationEvent::Kind kind_of(MessageType type) {
  switch (type) {
    case MessageType::kNBirth:
      return StationEvent::Kind::kBorn;
    case MessageType::kNDeath:
      return StationEvent::Kind::kDied;
    case MessageType::kDBirth:
      return StationEvent::Kind::kPadBorn;
    case MessageType::kDDeath:
      return StationEvent::Kind::kPadDied;
    default:
      return StationEvent::Kind::kData;
  }
}

}  // namespace

Collector::Collector(std::string group, PlantStore& store, EventLog& log, WallMs now_ms)
    : group_(std::move(group)), store_(store), log_(log), now_ms_(std::move(now_ms)) {
  (void)filter();  // a group that cannot be a topic stops here
  // Read once and not raised later: a live inspection stored after the start would otherwise move
  // the resend point past older ones still missing. A station without inspections gets 0.
  for (const StationRow& row : store_.stations()) {
    if (row.group != group_) continue;
    held_at_start_[row.station] = store_.newest_inspection_ms(group_, row.station).value_or(0);
  }
}

MqttSession Collector::session() const {
  MqttSession s;
  s.client_id = "pelm-collector/" + group_;
  s.clean = false;
  return s;
}

std::string Collector::filter() const { return sparkplug::group_filter(group_); }

void Collector::connected() {
  born_.clear();
  asked_.clear();
  for (const auto& [station, newest] : held_at_start_) {
    // A station already asked to send again gets no request here and stays out of asked_, so
    // follow() can still ask for its rebirth when device data comes without one.
    if (!resend_asked_.contains(station) && asked_.insert(station).second) ask_rebirth(station);
  }
}

void Collector::take(const MqttEvent& message) {
  try {
    take_payload(message.topic, message.payload);
  } catch (const Error& error) {
    ++skipped_;
    log_.write(error_event("skip", error) + log_field("topic", message.topic));
  }
}

void Collector::take_payload(const std::string& topic_name, const std::string& bytes) {
  const auto topic = sparkplug::parse_topic(topic_name);
  // Passed over without counting as skipped; commands of the group, such as those command()
  // builds, are not news from a station.
  if (!topic || topic->group != group_ || topic->type == MessageType::kNCmd || topic->type == MessageType::kDCmd) {
    return;
  }
  const sparkplug::Payload payload = sparkplug::decode(bytes);
  StationEvent event = event_of(*topic, payload);
  follow(topic->type, topic->edge_node);
  // inspection_of() may throw. The event is queued last, so a message skipped here leaves neither
  // row, though follow() has already taken note of it.
  if (topic->type == MessageType::kDData && sparkplug::carries_inspection(payload.metrics)) {
    inspections_.push_back(
        {topic->group, topic->edge_node, sparkplug::is_historical(payload.metrics), sparkplug::inspection_of(payload.metrics)});
  }
  events_.push_back(std::move(event));
}

StationEvent Collector::event_of(const sparkplug::Topic& topic, const sparkplug::Payload& payload) const {
  StationEvent event;
  event.kind = kind_of(topic.type);
  event.group = topic.group;
  event.station = topic.edge_node;
  // The time the collector took the message, not the timestamp in the payload.
  event.utc_ms = now_ms_();
  if (topic.type == MessageType::kNBirth || topic.type == MessageType::kNDeath) event.bd_seq = bd_seq_of(payload);
  if (topic.type == MessageType::kNBirth) {
    const auto take_text = [&](std::string_view name) {
      const std::string* text = text_of(payload, name);
      return text == nullptr ? std::string() : *text;
    };
    event.software_version = take_text(sparkplug::node_metric::kSoftware);
    event.reference = take_text(sparkplug::node_metric::kReference);
    event.calibration = take_text(sparkplug::node_metric::kCalibration);
  }
  return event;
}

void Collector::follow(MessageType type, const std::string& station) {
  switch (type) {
    case MessageType::kNBirth:
      born_.insert(station);
      if (resend_asked_.insert(station).second) ask_to_send_again(station);
      return;
    case MessageType::kNDeath:
      born_.erase(station);
      // Gone before the request could be heard: its next birth is asked again.
      if (!heard_since_asked_.contains(station)) resend_asked_.erase(station);
      return;
    default:
      break;
  }
  // Nothing takes a station out of this set: once its data came after a request, later deaths and
  // births bring no further request from this collector.
  if (type == MessageType::kDData && resend_asked_.contains(station)) heard_since_asked_.insert(station);
  // The insert stands last so that a station enters asked_ only when a request really goes out.
  if (sparkplug::is_device_message(type) && !born_.contains(station) && asked_.insert(station).second) {
    ask_rebirth(station);
  }
}

void Collector::ask_rebirth(const std::string& station) {
  sparkplug::Metric rebirth;
  rebirth.name = std::string(sparkplug::node_metric::kRebirth);
  rebirth.type = sparkplug::DataType::kBoolean;
  rebirth.value = true;
  command(station, std::move(rebirth));
}

void Collector::ask_to_send_again(const std::string& station) {
  sparkplug::Metric from;
  from.name = std::string(sparkplug::node_metric::kResendFrom);
  from.type = sparkplug::DataType::kInt64;
  // Inclusive: another inspection decided in the same millisecond as the
  // newest stored may be the one lost.
  const auto held = held_at_start_.find(station);
  // With 1234 as the newest held, the station is asked from 1234 on; one unknown at the start is
  // asked from 0. The metric holds an Int64 in its unsigned alternative, hence the cast.
  from.value = static_cast<std::uint64_t>(held == held_at_start_.end() ? 0 : held->second);
  command(station, std::move(from));
}

void Collector::command(const std::string& station, sparkplug::Metric metric) {
  metric.timestamp = static_cast<std::uint64_t>(now_ms_());
  sparkplug::Payload payload;
  payload.timestamp = metric.timestamp;
  payload.metrics.push_back(std::move(metric));
  commands_.emplace_back(sparkplug::topic_name({group_, MessageType::kNCmd, station, ""}), sparkplug::encode(payload));
}

std::vector<std::pair<std::string, std::string>> Collector::take_commands() {
  std::vector<std::pair<std::string, std::string>> out;
  out.swap(commands_);
  return out;
}

void Collector::flush() {
  if (inspections_.empty() && events_.empty()) return;
  stored_ += store_.write(inspections_, events_);
  // Reached only once the write has returned: if it throws, both queues keep their rows and still
  // count as pending.
  inspections_.clear();
  events_.clear();
}

}  // namespace pelm::plant
