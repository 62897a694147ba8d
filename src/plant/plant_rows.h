#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/function_ref.h"
#include "common/raw_frame.h"
#include "plant/plant_store.h"
#include "station/history_store.h"
#include "station/inspection.h"

namespace pelm::plant {

// An inspection as the plant's databases keep it, a field a column: what
// the station sent, flattened as the station's own history keeps it, with
// the group and whether it waited at its station.
struct PlantRow {
  std::int64_t id = 0;  // the database's number; 0 until stored
  std::string uid;
  std::string inspected_at;  // the station's local time, with its offset
  std::int64_t inspected_utc_ms = 0;
  std::string group;
  std::string station;
  std::string part_id;
  std::string reference_name;
  std::int64_t reference_version = 0;  // 0 where the station named none
  std::string software_version;
  std::string verdict;  // "pass" or "fail"
  std::string reasons;  // a line each
  double contact_area = 0.0;
  std::optional<double> angle_degrees;  // none where the station sent none
  std::optional<double> offset_inches;
  RawFrame raw_frame{};
  bool historical = false;
  // Where the station had the pad's calibration; none otherwise.
  std::optional<double> force_newtons;
  std::optional<double> peak_kpa;
  std::optional<double> centre_row, centre_col;  // in elements from 1
  std::optional<std::string> calibration;        // the calibration's id
  std::optional<std::int64_t> outside_elements;  // none where the station sent no count
  bool operator==(const PlantRow&) const = default;
};

// The row of an inspection a station sent. Its reference "name@version"
// is split at the last @; a version that is no number up to a billion
// leaves the whole text as the name, with version 0.
PlantRow row_of(const CollectedInspection& inspection);
// The row as `pelm history` lists inspections: figures not sent are NaN,
// force figures only where the station sent its force, the count of
// elements outside none where it sent none.
station::Inspection inspection_of(const PlantRow& row);

// Of the station events taken in one go, those a store applies, in order:
// a run of data messages counts only by the last of each station, which
// says when it was last seen.
std::vector<const StationEvent*> events_to_apply(const std::vector<StationEvent>& events);

// The WHERE of a filter over the plant's inspections and its values, in
// order; `placeholder(n)` writes the n-th value's mark (from 1) as the
// database writes it.
struct PlantWhere {
  std::string sql;
  std::vector<std::variant<std::int64_t, std::string>> values;
};
PlantWhere where_of(const station::HistoryFilter& filter, FunctionRef<std::string(std::size_t)> placeholder);

}  // namespace pelm::plant
