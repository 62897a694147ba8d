/*
 * Turns a collected inspection into a database row and a row into a listed inspection, thins out
 * station events and writes a filter's WHERE. It makes no database call itself, so the stores can
 * share it. A figure the station did not send stays empty in the row, and becomes NaN or an absent
 * force when listed.
 */
#include "plant/plant_rows.h"

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "history/stored_text.h"
#include "storage/recording.h"

namespace pelm::plant {
namespace {

// Checked after each digit, so a long number cannot overflow the sum, and small enough for the
// cast to int in inspection_of.
constexpr std::int64_t kMostVersion = 1'000'000'000;

// "name@version": the version after the last @, 0 when there is none.
std::pair<std::string, std::int64_t> split_reference(const std::string& reference) {
  // "a@b@3" gives "a@b" and 3, while "bracket@" and "bracket@x" stay whole with version 0.
  const auto at = reference.rfind('@');
  if (at == std::string::npos || at + 1 == reference.size()) return {reference, 0};
  std::int64_t version = 0;
  for (const char c : reference.substr(at + 1)) {
    if (c < '0' || c > '9') return {reference, 0};
    version = version * 10 + (c - '0');
    if (version > kMostVersion) return {reference, 0};
  }
  return {reference.substr(0, at), version};
}

float figure(const std::optional<double>& value) {
  return value ? static_cast<float>(*value) : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

PlantRow row_of(const CollectedInspection& c) {
  const sparkplug::InspectionReport& r = c.report;
  PlantRow row;
  row.uid = r.uid;
  row.inspected_at = r.time_text;
  row.inspected_utc_ms = r.time_ms;
  row.group = c.group;
  row.station = c.station;
  row.part_id = r.part_id;
  std::tie(row.reference_name, row.reference_version) = split_reference(r.reference);
  row.software_version = r.software_version;
  row.verdict = r.pass ? "pass" : "fail";
  row.reasons = history::lines_text(r.reasons);
  row.contact_area = r.contact_area;
  if (r.edge_angle) row.angle_degrees = *r.edge_angle;
  if (r.centre_offset) row.offset_inches = *r.centre_offset;
  row.raw_frame = r.raw;
  row.historical = c.historical;
  // Widening float to double is exact, so the cast back in inspection_of gives the same float.
  const auto wide = [](const std::optional<float>& value) {
    return value ? std::optional<double>(*value) : std::nullopt;
  };
  row.force_newtons = wide(r.force_n);
  row.peak_kpa = wide(r.peak_kpa);
  row.centre_row = wide(r.centre_row);
  row.centre_col = wide(r.centre_col);
  if (!r.calibration.empty()) row.calibration = r.calibration;
  if (r.outside_elements) row.outside_elements = *r.outside_elements;
  return row;
}

station::Inspection inspection_of(const PlantRow& row) {
  station::Inspection i;
  i.id = row.id;
  i.uid = row.uid;
  i.time = history::time_of(row.inspected_at, row.inspected_utc_ms);
  i.station = row.station;
  i.part_id = row.part_id;
  i.reference = {row.reference_name, static_cast<int>(row.reference_version)};
  i.software_version = row.software_version;
  // Any word but "pass" reads as a fail.
  i.verdict = row.verdict == "pass" ? station::Verdict::kPass : station::Verdict::kFail;
  i.reasons = history::lines_of(row.reasons);
  i.figures = {static_cast<float>(row.contact_area), figure(row.angle_degrees), figure(row.offset_inches)};
  i.frame = row.raw_frame;
  // Cleared first, so that a row without a count lists none, whatever a new Inspection starts
  // with.
  i.outside_elements.reset();
  if (row.outside_elements) i.outside_elements = static_cast<int>(*row.outside_elements);
  // The force decides for the whole group: without it a peak or centre in the row is not listed.
  // The centre needs both its row and its column.
  if (row.force_newtons) {
    station::PartForce force;
    force.total_force_n = static_cast<float>(*row.force_newtons);
    force.peak_kpa = figure(row.peak_kpa);
    if (row.centre_row && row.centre_col) {
      force.centre_row = static_cast<float>(*row.centre_row);
      force.centre_col = static_cast<float>(*row.centre_col);
    }
    force.calibration = row.calibration.value_or("");
    i.force = force;
  }
  return i;
}

// The pointers lead into `events`, which must outlive them unchanged. "Last" goes by position in
// the list, not by utc_ms.
std::vector<const StationEvent*> events_to_apply(const std::vector<StationEvent>& events) {
  std::vector<const StationEvent*> out;
  std::map<std::pair<std::string, std::string>, const StationEvent*> last_data;
  // Called before each event that is not data, so that data never moves past a birth or death.
  // Data at 1 and 2, a death at 3 and data at 4 from one station come out as 2, 3, 4. Within a
  // run, stations come out by group and name.
  const auto flush_data = [&] {
    for (const auto& [key, data] : last_data) out.push_back(data);
    last_data.clear();
  };
  for (const StationEvent& event : events) {
    if (event.kind == StationEvent::Kind::kData) {
      last_data[{event.group, event.station}] = &event;
      continue;
    }
    flush_data();
    out.push_back(&event);
  }
  flush_data();
  return out;
}

PlantWhere where_of(const station::HistoryFilter& filter, FunctionRef<std::string(std::size_t)> placeholder) {
  PlantWhere where;
  // The value is pushed before its mark is written, so the size is its number, counted from 1. A
  // start time and a verdict give " WHERE inspected_utc_ms >= " with mark 1, then " AND verdict =
  // " with mark 2. Values never enter the text.
  const auto term = [&](const char* column_op, std::variant<std::int64_t, std::string> value) {
    where.values.push_back(std::move(value));
    where.sql += (where.sql.empty() ? " WHERE " : " AND ") + std::string(column_op) + placeholder(where.values.size());
  };
  // The start is included and the end is not, so adjoining spans share no inspection.
  if (filter.since_utc_ms) term("inspected_utc_ms >= ", *filter.since_utc_ms);
  if (filter.until_utc_ms) term("inspected_utc_ms < ", *filter.until_utc_ms);
  if (filter.reference) term("reference_name = ", *filter.reference);
  if (filter.verdict) term("verdict = ", std::string(station::verdict_word(*filter.verdict)));
  return where;
}

}  // namespace pelm::plant
