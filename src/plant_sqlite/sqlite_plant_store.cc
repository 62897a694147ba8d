/*
 * Keeps a plant's inspections and the last known state of its stations in one SQLite file. Opening
 * sets the journal modes, brings the schema up to date and only then prepares the statements that
 * writing reuses. A write stores a batch of inspections and the station events that came with it
 * in one transaction, while each read prepares a query of its own. Rows pass to and from the
 * database by column position, so the column lists, the bind numbers and the row readers have to
 * change together.
 */
#include "plant_sqlite/sqlite_plant_store.h"

#include <algorithm>
#include <limits>

#include "common/error.h"
#include "history/sqlite_database.h"
#include "plant/plant_rows.h"
#include "plant/plant_sql.h"

namespace pelm {
namespace {

using history::Database;
using history::Statement;
using history::Transaction;

// This table's presence marks a file as a plant's, both for migrate() and for
// holds_plant_history(). The SQL in migrate() spells the name out again, so the two must agree.
constexpr std::string_view kSchemaTable = "plant_schema";

// row_of() reads these by position, from id at 0 to outside_elements at 22; a column put in the
// middle shifts all that follow.
constexpr std::string_view kColumns =
    "id, uid, inspected_at, inspected_utc_ms, group_id, station, part_id, reference_name, reference_version, "
    "software_version, verdict, reasons, contact_area, angle_degrees, offset_inches, raw_frame, historical, "
    "force_newtons, peak_kpa, centre_row, centre_col, calibration, outside_elements";

// SQLite reads a NULL as 0.0, so NULL is tested first to keep a missing measurement apart from a
// measured zero.
std::optional<double> maybe_real(const Statement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return row.real(column);
}

plant::PlantRow row_of(const Statement& row) {
  plant::PlantRow r;
  r.id = row.integer(0);
  r.uid = row.text(1);
  r.inspected_at = row.text(2);
  r.inspected_utc_ms = row.integer(3);
  r.group = row.text(4);
  r.station = row.text(5);
  r.part_id = row.text(6);
  r.reference_name = row.text(7);
  r.reference_version = row.integer(8);
  r.software_version = row.text(9);
  r.verdict = row.text(10);
  r.reasons = row.text(11);
  // This field is a plain double, so NaN stands for a NULL area; SQLite in turn stores a bound NaN
  // as NULL.
  r.contact_area = maybe_real(row, 12).value_or(std::numeric_limits<double>::quiet_NaN());
  r.angle_degrees = maybe_real(row, 13);
  r.offset_inches = maybe_real(row, 14);
  const std::vector<std::uint8_t> frame = row.blob(15);
  // The smaller of the two sizes bounds the copy: a longer blob is cut, and a shorter one leaves
  // the rest of the frame as PlantRow made it.
  std::copy_n(frame.begin(), std::min(frame.size(), r.raw_frame.size()), r.raw_frame.begin());
  r.historical = row.integer(16) != 0;
  r.force_newtons = maybe_real(row, 17);
  r.peak_kpa = maybe_real(row, 18);
  r.centre_row = maybe_real(row, 19);
  r.centre_col = maybe_real(row, 20);
  if (!row.is_null(21)) r.calibration = row.text(21);
  if (!row.is_null(22)) r.outside_elements = row.integer(22);
  return r;
}

}  // namespace

struct SqlitePlantStore::Statements {
  // The insert leaves out id, which the database assigns, and passes over a uid already stored, so
  // an inspection delivered twice keeps its first row.
  Statements(Database& db, const plant::StationStatements& sql)
      : insert(db,
               "INSERT INTO inspections (uid, inspected_at, inspected_utc_ms, group_id, station, part_id, "
               "reference_name, reference_version, software_version, verdict, reasons, contact_area, angle_degrees, "
               "offset_inches, raw_frame, historical, force_newtons, peak_kpa, centre_row, centre_col, calibration, "
               "outside_elements) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
               "ON CONFLICT (uid) DO NOTHING"),
        born(db, sql.born),
        died(db, sql.died),
        seen(db, sql.seen) {}

  Statement insert, born, died, seen;
};

SqlitePlantStore::SqlitePlantStore(const std::string& path) : db_(std::make_unique<Database>(path)) {
  // SQLite cannot switch to write-ahead logging inside a transaction, so this comes before
  // migrate() opens one.
  db_->execute("PRAGMA journal_mode = WAL");
  db_->execute("PRAGMA synchronous = FULL");
  migrate();
  // Preparing a statement fails when its table does not exist, so this has to follow migrate().
  statements_ = std::make_unique<Statements>(*db_, plant::station_statements(plant::kSqliteWords));
}

// Defined where Statements and Database are complete, as unique_ptr needs to delete them. Members
// go in reverse order, so the prepared statements end before their connection.
SqlitePlantStore::~SqlitePlantStore() = default;

// The stored version is the number of schema steps already run: with 2 stored and 5 known,
// steps[2] to steps[4] run and 5 is written. One transaction covers the steps and the new number,
// so they are committed together.
void SqlitePlantStore::migrate() {
  Transaction transaction(*db_);
  // Must come before the CREATE TABLE below, after which every file would have the plant's table.
  // A file with no tables at all passes as new.
  if (!db_->has_table(kSchemaTable) && db_->has_tables()) {
    throw Error(kPathFileAccessError, ErrorDetail{"cannot use the plant's database", db_->path(),
                                                  ErrorDetail::Subject::kFile,
                                                  "it holds tables that are no plant's history (a station's?)", {}});
  }
  db_->execute("CREATE TABLE IF NOT EXISTS plant_schema (version INTEGER NOT NULL)");
  Statement read(*db_, "SELECT version FROM plant_schema");
  const bool counted = read.step();
  const std::int64_t version = counted ? read.integer(0) : 0;
  // Ends the SELECT, so that it is not still reading while the steps change the schema.
  read.reset();
  // The clamp keeps a large number large when narrowed to int: 2^40 becomes 1048576, where a plain
  // cast would give 0 and pass for a new file.
  plant::check_schema_version(static_cast<int>(std::clamp<std::int64_t>(version, 0, 1 << 20)), db_->path());
  const std::vector<std::string> steps = plant::plant_schema_steps(plant::kSqliteWords);
  for (auto step = static_cast<std::size_t>(std::max<std::int64_t>(version, 0)); step < steps.size(); ++step) {
    db_->execute(steps[step]);
  }
  // A new version table has no row, and an UPDATE would then change nothing and record no version.
  Statement count(*db_, counted ? "UPDATE plant_schema SET version = ?" : "INSERT INTO plant_schema (version) VALUES (?)");
  count.bind(1, static_cast<std::int64_t>(steps.size())).run();
  transaction.commit();
}

// Returns how many inspections were new: three given with one uid already stored gives 2.
std::size_t SqlitePlantStore::write(const std::vector<plant::CollectedInspection>& inspections,
                                    const std::vector<plant::StationEvent>& events) {
  Transaction transaction(*db_);
  std::size_t added = 0;
  Statement& insert = statements_->insert;
  for (const plant::CollectedInspection& c : inspections) {
    const plant::PlantRow r = plant::row_of(c);
    // The views point into r, which outlives run_once(). Each bind number equals the column's
    // index in row_of(), since id takes index 0 there and binds count from 1.
    insert.bind(1, std::string_view(r.uid))
        .bind(2, std::string_view(r.inspected_at))
        .bind(3, r.inspected_utc_ms)
        .bind(4, std::string_view(r.group))
        .bind(5, std::string_view(r.station))
        .bind(6, std::string_view(r.part_id))
        .bind(7, std::string_view(r.reference_name))
        .bind(8, r.reference_version)
        .bind(9, std::string_view(r.software_version))
        .bind(10, std::string_view(r.verdict))
        .bind(11, std::string_view(r.reasons))
        .bind(12, r.contact_area);
    insert.bind(13, r.angle_degrees)
        .bind(14, r.offset_inches)
        .bind(15, std::span<const std::uint8_t>(r.raw_frame))
        .bind(16, std::int64_t{r.historical})
        .bind(17, r.force_newtons)
        .bind(18, r.peak_kpa)
        .bind(19, r.centre_row)
        .bind(20, r.centre_col)
        .bind(21, r.calibration ? std::optional<std::string_view>(*r.calibration) : std::nullopt)
        .bind(22, r.outside_elements)
        .run_once();
    // Read straight after its own insert, as the next statement replaces it: 1 for a new row, 0
    // for a known uid.
    added += static_cast<std::size_t>(db_->changes());
  }
  for (const plant::StationEvent* event : plant::events_to_apply(events)) apply(*event);
  transaction.commit();
  return added;
}

void SqlitePlantStore::apply(const plant::StationEvent& e) {
  using Kind = plant::StationEvent::Kind;
  const auto place = [&](Statement& s) -> Statement& {
    return s.bind(1, std::string_view(e.group)).bind(2, std::string_view(e.station));
  };
  // The index is a parameter because born takes this number third and died takes it fourth, after
  // the time. An absent number is bound as an empty optional.
  const auto bd_seq = [&](Statement& s, int index) -> Statement& {
    return e.bd_seq ? s.bind(index, static_cast<std::int64_t>(*e.bd_seq)) : s.bind(index, std::optional<double>{});
  };
  switch (e.kind) {
    case Kind::kBorn:
      bd_seq(place(statements_->born), 3)
          .bind(4, e.utc_ms)
          .bind(5, std::string_view(e.software_version))
          .bind(6, std::string_view(e.reference))
          .bind(7, std::string_view(e.calibration))
          .run_once();
      break;
    case Kind::kDied:
      bd_seq(place(statements_->died).bind(3, e.utc_ms), 4).run_once();
      break;
    // The fourth value is 0 only for a lost pad, the fifth 0 only for data: a pad's birth binds 1
    // and 1, its death 0 and 1, data 1 and 0.
    case Kind::kPadBorn:
    case Kind::kPadDied:
    case Kind::kData:
      place(statements_->seen)
          .bind(3, e.utc_ms)
          .bind(4, std::int64_t{e.kind != Kind::kPadDied})
          .bind(5, std::int64_t{e.kind != Kind::kData})
          .run_once();
      break;
  }
}

std::vector<plant::StationRow> SqlitePlantStore::stations() {
  Statement query(*db_,
                  "SELECT group_id, station, online, pad_online, last_seen_utc_ms, software_version, reference, "
                  "calibration FROM stations ORDER BY group_id, station");
  std::vector<plant::StationRow> out;
  while (query.step()) {
    out.push_back({query.text(0), query.text(1), query.integer(2) != 0, query.integer(3) != 0, query.integer(4),
                   query.text(5), query.text(6), query.text(7)});
  }
  return out;
}

std::optional<std::int64_t> SqlitePlantStore::newest_inspection_ms(const std::string& group,
                                                                   const std::string& station) {
  Statement query(*db_, "SELECT max(inspected_utc_ms) FROM inspections WHERE group_id = ? AND station = ?");
  query.bind(1, std::string_view(group)).bind(2, std::string_view(station));
  // max() without GROUP BY yields a row even when nothing matches, so the NULL test is what
  // catches a station with no inspections.
  if (!query.step() || query.is_null(0)) return std::nullopt;
  return query.integer(0);
}

void SqlitePlantStore::for_each_inspection(const station::HistoryFilter& filter,
                                           FunctionRef<void(const station::Inspection&)> take) {
  // SQLite numbers bare question marks from left to right, so the position passed in is not
  // needed, but the values must be bound in the order they appear in the SQL.
  const plant::PlantWhere where = plant::where_of(filter, [](std::size_t) { return std::string("?"); });
  Statement query(*db_, "SELECT " + std::string(kColumns) + " FROM inspections" + where.sql +
                            " ORDER BY inspected_utc_ms, id");
  int index = 1;
  for (const auto& value : where.values) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      query.bind(index++, std::string_view(*text));
    } else {
      query.bind(index++, std::get<std::int64_t>(value));
    }
  }
  while (query.step()) take(plant::inspection_of(row_of(query)));
}

// Opens the bare database rather than a SqlitePlantStore, whose migrate() would turn a new, empty
// file into a plant's.
bool holds_plant_history(const std::string& path) {
  Database db(path);
  return db.has_table(kSchemaTable);
}

}  // namespace pelm
