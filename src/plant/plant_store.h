#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/function_ref.h"
#include "sparkplug/inspection_report.h"
#include "station/history_store.h"
#include "station/inspection.h"

namespace pelm::plant {

// What the plant learns of a station from its birth and death
// certificates and its data.
struct StationEvent {
  enum class Kind { kBorn, kDied, kPadBorn, kPadDied, kData };
  Kind kind = Kind::kData;
  std::string group;
  std::string station;
  std::int64_t utc_ms = 0;           // when the collector took it
  std::optional<std::uint64_t> bd_seq;  // kBorn, kDied
  std::string software_version;      // kBorn
  std::string reference;             // kBorn
  std::string calibration;           // kBorn
};

struct StationRow {
  std::string group;
  std::string station;
  bool online = false;
  bool pad_online = false;
  std::int64_t last_seen_utc_ms = 0;
  std::string software_version;
  std::string reference;
  std::string calibration;
  bool operator==(const StationRow&) const = default;
};

// One inspection as a station sent it.
struct CollectedInspection {
  std::string group;
  std::string station;
  bool historical = false;
  sparkplug::InspectionReport report;
};

// Where the collector keeps the plant's history. Every failure raises
// pelm::Error with a message that names the database.
class PlantStore {
 public:
  virtual ~PlantStore() = default;
  // Stores what came in one go, durably, before it returns. An inspection
  // whose uid is stored already is not stored again. Returns how many
  // inspections were new.
  virtual std::size_t write(const std::vector<CollectedInspection>& inspections,
                            const std::vector<StationEvent>& events) = 0;
  // Every station the plant has heard of, by group and name.
  virtual std::vector<StationRow> stations() = 0;
  // When the newest inspection stored from the station was decided (ms
  // since 1970 UTC); none when the plant has none of it.
  virtual std::optional<std::int64_t> newest_inspection_ms(const std::string& group, const std::string& station) = 0;
};

// The plant's inspections as `pelm history` lists a station's. Every
// failure raises pelm::Error with a message that names the database.
class PlantInspections {
 public:
  virtual ~PlantInspections() = default;
  // The inspections the filter takes, oldest first, each with its station,
  // handed over one at a time, so that a long history is never held whole.
  virtual void for_each_inspection(const station::HistoryFilter& filter,
                                   FunctionRef<void(const station::Inspection&)> take) = 0;
};

// A database of the plant's: the collector writes it, `pelm stations` and
// `pelm history` read it.
class PlantDatabase : public PlantStore, public PlantInspections {};

}  // namespace pelm::plant
