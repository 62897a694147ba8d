#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plant/plant_store.h"
#include "services/event_log.h"
#include "services/mqtt_client.h"

namespace pelm::plant {

// The plant's side of the link: takes every message of the group, stores
// each station's inspections and keeps the table of stations. A message it
// cannot read is logged and skipped; the others go on.
class Collector {
 public:
  using WallMs = std::function<std::int64_t()>;
  Collector(std::string group, PlantStore& store, EventLog& log, WallMs now_ms);

  // The session the collector connects with: kept, under one name per
  // group, so that the broker holds the group's messages while the
  // collector is away.
  MqttSession session() const;
  std::string filter() const;

  // Sorts one message in; nothing is stored until flush().
  void take(const MqttEvent& message);
  // Stores what was taken, in one transaction.
  void flush();

  std::size_t stored() const { return stored_; }      // inspections new to the database
  std::size_t skipped() const { return skipped_; }    // messages that could not be read

 private:
  void take_payload(const std::string& topic_name, const std::string& payload);

  std::string group_;
  PlantStore& store_;
  EventLog& log_;
  WallMs now_ms_;
  std::vector<CollectedInspection> inspections_;
  std::vector<StationEvent> events_;
  std::size_t stored_ = 0;
  std::size_t skipped_ = 0;
};

}  // namespace pelm::plant
