#pragma once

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
      if (!uids_.insert(i.report.uid).second) continue;
      stored.push_back(i);
      ++added;
    }
    events.insert(events.end(), station_events.begin(), station_events.end());
    return added;
  }
  std::vector<plant::StationRow> stations() override { return {}; }

  std::vector<plant::CollectedInspection> stored;
  std::vector<plant::StationEvent> events;
  int writes = 0;

 private:
  std::set<std::string> uids_;
};

}  // namespace pelm
