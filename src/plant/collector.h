#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plant/plant_store.h"
#include "sparkplug/payload.h"
#include "sparkplug/topic.h"
#include "services/event_log.h"
#include "services/mqtt_client.h"

namespace pelm::plant {

// The plant's side of the link: takes every message of the group, stores
// each station's inspections and keeps the table of stations. A message it
// cannot read is logged and skipped; the others go on.
//
// The broker takes a message off the collector's queue when the collector
// has it, not when it is committed: a collector that ended in between lost
// what it had taken. So each collector, at its start, notes the newest
// inspection it holds of each station, and asks each station, at the
// first birth it sees of it, to send again what it decided from then on
// (everything it still keeps, for a station the plant has none of). What
// comes twice is stored once, by its uid.
class Collector {
 public:
  using WallMs = std::function<std::int64_t()>;
  // Reads what the store holds of the group's stations.
  Collector(std::string group, PlantStore& store, EventLog& log, WallMs now_ms);

  // The session the collector connects with: kept, under one name per
  // group, so that the broker holds the group's messages while the
  // collector is away.
  MqttSession session() const;
  std::string filter() const;

  // A new connection to the broker: births sent while the collector was
  // away were missed, so every station the plant knows is asked to be born
  // again, and any other once it shows up.
  void connected();
  // Sorts one message in; nothing is stored until flush().
  void take(const MqttEvent& message);
  // Stores what was taken, in one transaction.
  void flush();

  // Commands for stations whose birth this connection has not seen (it
  // came while the collector was away): each is asked once to be born
  // again, so that the table of stations learns its state. Topic and
  // payload each.
  std::vector<std::pair<std::string, std::string>> take_commands();

  // Messages taken and not yet stored.
  std::size_t pending() const { return inspections_.size() + events_.size(); }
  std::size_t stored() const { return stored_; }      // inspections new to the database
  std::size_t skipped() const { return skipped_; }    // messages that could not be read

 private:
  void take_payload(const std::string& topic_name, const std::string& payload);
  StationEvent event_of(const sparkplug::Topic& topic, const sparkplug::Payload& payload) const;
  // Keeps count of which stations are born and which were asked what.
  void follow(sparkplug::MessageType type, const std::string& station);
  void ask_rebirth(const std::string& station);
  void ask_to_send_again(const std::string& station);
  void command(const std::string& station, sparkplug::Metric metric);

  std::string group_;
  PlantStore& store_;
  EventLog& log_;
  WallMs now_ms_;
  std::vector<CollectedInspection> inspections_;
  std::vector<StationEvent> events_;
  std::set<std::string> born_;   // stations whose birth this connection has seen
  std::set<std::string> asked_;  // stations asked to be born again
  // The newest inspection of each station the store held at the start.
  std::map<std::string, std::int64_t> held_at_start_;
  // Stations asked to send again, and those of them heard from since; one
  // that dies before it was heard from is asked again at its next birth.
  std::set<std::string> resend_asked_;
  std::set<std::string> heard_since_asked_;
  std::vector<std::pair<std::string, std::string>> commands_;
  std::size_t stored_ = 0;
  std::size_t skipped_ = 0;
};

}  // namespace pelm::plant
