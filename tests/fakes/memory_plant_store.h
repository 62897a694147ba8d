/*
 * Collects what is written to a plant store in vectors a test can read directly. One write() takes
 * inspections and station events together: a repeated inspection is dropped, events are all kept,
 * and a station's first event also gives it a row. stations() returns those rows, while
 * newest_inspection_ms() searches the stored inspections.
 */
#pragma once

#include <algorithm>
#include <set>

#include "plant/plant_store.h"

namespace pelm {

// The plant's store in memory: what was written, in order, the inspections
// once each by uid.
class MemoryPlantStore : public plant::PlantStore {
 public:
  std::size_t write(const std::vector<plant::CollectedInspection>& inspections,
                    const std::vector<plant::StationEvent>& station_events) override {
    ++writes;
    std::size_t added = 0;
    for (const auto& i : inspections) {
      // The set outlives the call, so a uid repeated in a later write is dropped too, and the
      // first report stays. Writing uids a, b, a to an empty store returns 2.
      if (!uids_.insert(i.report.uid).second) continue;
      stored.push_back(i);
      ++added;
    }
    events.insert(events.end(), station_events.begin(), station_events.end());
    for (const auto& e : station_events) {
      const bool known = std::any_of(rows.begin(), rows.end(),
                                     [&](const auto& r) { return r.group == e.group && r.station == e.station; });
      // Only the group and station names are filled in, and later events leave the row as it is.
      if (known) continue;
      plant::StationRow row;
      row.group = e.group;
      row.station = e.station;
      rows.push_back(row);
    }
    return added;
  }
  std::vector<plant::StationRow> stations() override { return rows; }
  std::optional<std::int64_t> newest_inspection_ms(const std::string& group, const std::string& station) override {
    // Stays empty when the station has no inspection, which differs from a newest time of 0.
    std::optional<std::int64_t> newest;
    for (const auto& i : stored) {
      if (i.group == group && i.station == station && (!newest || i.report.time_ms > *newest)) newest = i.report.time_ms;
    }
    return newest;
  }

  std::vector<plant::CollectedInspection> stored;
  std::vector<plant::StationEvent> events;
  std::vector<plant::StationRow> rows;  // every station an event named, or what a test puts here
  int writes = 0;

 private:
  std::set<std::string> uids_;
};

}  // namespace pelm
