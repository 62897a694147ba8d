#include "history_pg/pg_plant_store.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "common/error.h"
#include "plant/plant_rows.h"
#include "plant/plant_sql.h"

namespace pelm {
namespace {

constexpr int kColumns = 22;
// Within the server's 65535 parameters of a statement.
constexpr std::size_t kRowsPerStatement = 500;

// A lock of the plant's own, so that two collectors starting at once do
// not both bring the schema up to date.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(20260401)";

PgParam text(std::string value) { return {std::move(value), false, false}; }
PgParam number(long long value) { return text(std::to_string(value)); }
PgParam real(double value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.9g", value);  // every digit a float has
  return text(digits);
}
PgParam maybe(const std::optional<double>& value) {
  return value ? real(*value) : PgParam{"", false, true};
}

// A number the server wrote as text; what is none reads as 0.
long long whole(const std::string& cell) { return std::strtoll(cell.c_str(), nullptr, 10); }
std::optional<double> maybe_real(const std::string& cell) {
  if (cell.empty()) return std::nullopt;
  return std::strtod(cell.c_str(), nullptr);
}

plant::PlantRow row_of_cells(const std::vector<std::string>& cells) {
  plant::PlantRow r;
  r.id = whole(cells[0]);
  r.uid = cells[1];
  r.inspected_at = cells[2];
  r.inspected_utc_ms = whole(cells[3]);
  r.group = cells[4];
  r.station = cells[5];
  r.part_id = cells[6];
  r.reference_name = cells[7];
  r.reference_version = whole(cells[8]);
  r.software_version = cells[9];
  r.verdict = cells[10];
  r.reasons = cells[11];
  r.contact_area = maybe_real(cells[12]).value_or(std::numeric_limits<double>::quiet_NaN());
  r.angle_degrees = maybe_real(cells[13]);
  r.offset_inches = maybe_real(cells[14]);
  std::memcpy(r.raw_frame.data(), cells[15].data(), std::min(cells[15].size(), r.raw_frame.size()));
  r.historical = cells[16] == "true";
  r.force_newtons = maybe_real(cells[17]);
  r.peak_kpa = maybe_real(cells[18]);
  r.centre_row = maybe_real(cells[19]);
  r.centre_col = maybe_real(cells[20]);
  if (r.force_newtons) r.calibration = cells[21];
  if (!cells[22].empty()) r.outside_elements = whole(cells[22]);
  return r;
}

}  // namespace

PgPlantStore::PgPlantStore(const std::string& url)
    : url_(url), db_(url), statements_(plant::station_statements(plant::kPostgresWords)) {
  migrate();
}

void PgPlantStore::migrate() {
  db_.exec("BEGIN");
  db_.exec(kMigrationLock);
  db_.exec("CREATE TABLE IF NOT EXISTS plant_schema (version INTEGER NOT NULL)");
  const PgRows rows = db_.query("SELECT version FROM plant_schema", {});
  const int version = rows.empty() ? 0 : std::stoi(rows[0][0]);
  try {
    plant::check_schema_version(version, url_);
  } catch (const Error&) {
    db_.exec("ROLLBACK");
    throw;
  }
  const std::vector<std::string> steps = plant::plant_schema_steps(plant::kPostgresWords);
  for (std::size_t step = static_cast<std::size_t>(version); step < steps.size(); ++step) db_.exec(steps[step]);
  const long long now = static_cast<long long>(steps.size());
  if (rows.empty()) {
    db_.query("INSERT INTO plant_schema (version) VALUES ($1)", {number(now)});
  } else {
    db_.query("UPDATE plant_schema SET version = $1", {number(now)});
  }
  db_.exec("COMMIT");
}

std::size_t PgPlantStore::add(std::span<const plant::CollectedInspection> batch) {
  // One statement for many rows: a round trip per row would make the
  // server's latency the collector's pace.
  std::string sql =
      "INSERT INTO inspections (uid, inspected_at, inspected_utc_ms, group_id, station, part_id, reference_name, "
      "reference_version, software_version, verdict, reasons, contact_area, angle_degrees, offset_inches, raw_frame, "
      "historical, force_newtons, peak_kpa, centre_row, centre_col, calibration, outside_elements) VALUES ";
  std::vector<PgParam> params;
  for (const plant::CollectedInspection& c : batch) {
    const plant::PlantRow r = plant::row_of(c);
    sql += params.empty() ? "(" : ", (";
    for (int i = 1; i <= kColumns; ++i) sql += "$" + std::to_string(params.size() + i) + (i < kColumns ? ", " : ")");
    for (PgParam& p : std::vector<PgParam>{
             text(r.uid), text(r.inspected_at), number(r.inspected_utc_ms), text(r.group), text(r.station),
             text(r.part_id), text(r.reference_name), number(r.reference_version), text(r.software_version),
             text(r.verdict), text(r.reasons), real(r.contact_area), maybe(r.angle_degrees), maybe(r.offset_inches),
             PgParam{std::string(r.raw_frame.begin(), r.raw_frame.end()), true, false},
             text(r.historical ? "true" : "false"), maybe(r.force_newtons), maybe(r.peak_kpa), maybe(r.centre_row),
             maybe(r.centre_col), r.calibration ? text(*r.calibration) : PgParam{"", false, true},
             r.outside_elements ? number(*r.outside_elements) : PgParam{"", false, true}}) {
      params.push_back(std::move(p));
    }
  }
  sql += " ON CONFLICT (uid) DO NOTHING";
  long affected = 0;
  db_.query(sql, params, &affected);
  return static_cast<std::size_t>(affected);
}

void PgPlantStore::apply(const plant::StationEvent& e) {
  using Kind = plant::StationEvent::Kind;
  const PgParam group = text(e.group), station = text(e.station), at = number(e.utc_ms);
  const PgParam bd_seq = e.bd_seq ? number(static_cast<long long>(*e.bd_seq)) : PgParam{"", false, true};
  switch (e.kind) {
    case Kind::kBorn:
      db_.query(statements_.born,
                {group, station, bd_seq, at, text(e.software_version), text(e.reference), text(e.calibration)});
      break;
    case Kind::kDied:
      db_.query(statements_.died, {group, station, at, bd_seq});
      break;
    case Kind::kPadBorn:
    case Kind::kPadDied:
    case Kind::kData:
      db_.query(statements_.seen, {group, station, at, text(e.kind == Kind::kPadDied ? "false" : "true"),
                                   text(e.kind == Kind::kData ? "false" : "true")});
      break;
  }
}

std::size_t PgPlantStore::write(const std::vector<plant::CollectedInspection>& inspections,
                                const std::vector<plant::StationEvent>& events) {
  db_.exec("BEGIN");
  try {
    std::size_t added = 0;
    const std::span<const plant::CollectedInspection> all(inspections);
    for (std::size_t at = 0; at < all.size(); at += kRowsPerStatement) {
      added += add(all.subspan(at, std::min(kRowsPerStatement, all.size() - at)));
    }
    for (const plant::StationEvent* event : plant::events_to_apply(events)) apply(*event);
    db_.exec("COMMIT");
    return added;
  } catch (const Error&) {
    db_.exec("ROLLBACK");
    throw;
  }
}

std::vector<plant::StationRow> PgPlantStore::stations() {
  std::vector<plant::StationRow> out;
  for (const auto& row : db_.query("SELECT group_id, station, online, pad_online, last_seen_utc_ms, software_version, "
                                   "reference, calibration FROM stations ORDER BY group_id, station",
                                   {})) {
    out.push_back({row[0], row[1], row[2] == "t", row[3] == "t", std::stoll(row[4]), row[5], row[6], row[7]});
  }
  return out;
}

void PgPlantStore::for_each_inspection(const station::HistoryFilter& filter,
                                       FunctionRef<void(const station::Inspection&)> take) {
  const plant::PlantWhere where = plant::where_of(filter, [](std::size_t n) { return "$" + std::to_string(n); });
  std::vector<PgParam> params;
  for (const auto& value : where.values) {
    params.push_back(std::holds_alternative<std::string>(value) ? text(std::get<std::string>(value))
                                                                 : number(std::get<std::int64_t>(value)));
  }
  db_.for_each_row(
      "SELECT id::text, uid, inspected_at, inspected_utc_ms::text, group_id, station, part_id, reference_name, "
      "reference_version::text, software_version, verdict, reasons, contact_area::text, angle_degrees::text, "
      "offset_inches::text, raw_frame, historical::text, force_newtons::text, peak_kpa::text, centre_row::text, "
      "centre_col::text, calibration, outside_elements::text FROM inspections" +
          where.sql + " ORDER BY inspected_utc_ms, id",
      params, [&](const std::vector<std::string>& cells) { take(plant::inspection_of(row_of_cells(cells))); });
}

std::optional<std::int64_t> PgPlantStore::newest_inspection_ms(const std::string& group, const std::string& station) {
  const PgRows rows = db_.query("SELECT max(inspected_utc_ms) FROM inspections WHERE group_id = $1 AND station = $2",
                                {text(group), text(station)});
  if (rows.empty() || rows[0].empty() || rows[0][0].empty()) return std::nullopt;
  return std::stoll(rows[0][0]);
}

PgRows PgPlantStore::inspection_rows() {
  return db_.query("SELECT station, uid, part_id, historical, stored_utc_ms - inspected_utc_ms FROM inspections "
                   "ORDER BY id",
                   {});
}

}  // namespace pelm
