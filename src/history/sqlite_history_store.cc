#include "history/sqlite_history_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "common/error.h"
#include "history/migrations.h"
#include "history/sqlite_database.h"
#include "history/stored_text.h"
#include "storage/recording.h"

namespace pelm::history {
namespace {

using station::HistoryFilter;
using station::Inspection;
using station::MeanSpread;
using station::Reference;
using station::ReferenceKey;
using station::Verdict;
using station::VersionStats;

// inspection_of reads these columns by position, 0 to 20, so a column added or moved here must be
// moved there too. The text stops after the join so that callers can append their own JOIN, WHERE
// and ORDER BY.
constexpr std::string_view kInspectionColumns =
    "SELECT i.id, i.uid, i.inspected_at, i.inspected_utc_ms, i.station, i.part_id, r.name, r.version, "
    "i.software_version, i.verdict, i.reasons, i.contact_area, i.angle_degrees, i.offset_inches, "
    "i.outside_elements, i.raw_frame, i.force_newtons, i.peak_kpa, i.centre_row, i.centre_col, i.calibration "
    "FROM inspections i JOIN reference_versions r ON r.id = i.reference_id";

// Read by position, 0 to 18, in reference_of; the two must change together.
constexpr std::string_view kReferenceColumns =
    "SELECT id, name, version, created_at, created_utc_ms, part_count, software_version, area_tolerance_percent, "
    "spreads, max_outside, spread_floor, angle_limit_degrees, offset_limit_inches, area_mean, area_spread, "
    "angle_mean, angle_spread, offset_mean, offset_spread FROM reference_versions";

std::int64_t utc_ms(const LocalTime& time) { return time.utc.time_since_epoch().count(); }

constexpr std::int64_t kDayMs = 86400000;

// The UTC day of a moment, as the totals count days (the migration's
// integer division: the same for every moment after 1970).
std::int64_t day_of(std::int64_t ms) { return ms / kDayMs; }

// What the stats add up per reference version.
struct Sums {
  std::int64_t count = 0, passes = 0;
  // `squares` adds up the squared areas themselves, not their distances from a mean. Such sums can
  // be added across days and verdicts, and stats_of derives the spread at the end.
  double area = 0.0, squares = 0.0;
};
using SumsById = std::map<std::int64_t, Sums>;

// Builds an inspection from the current row of a query that starts with kInspectionColumns. The
// values are copied out, so the result outlives the next step or reset of the row.
Inspection inspection_of(const Statement& row) {
  Inspection inspection;
  inspection.id = row.integer(0);
  inspection.uid = row.text(1);
  inspection.time = time_of(row.text(2), row.integer(3));
  inspection.station = row.text(4);
  inspection.part_id = row.text(5);
  inspection.reference = {row.text(6), static_cast<int>(row.integer(7))};
  inspection.software_version = row.text(8);
  // A word other than pass reads as a fail, so an unexpected value never counts as a good part.
  inspection.verdict = row.text(9) == "pass" ? Verdict::kPass : Verdict::kFail;
  inspection.reasons = lines_of(row.text(10));
  // The figures were floats widened to double when stored, so narrowing them gives back exactly
  // the same values.
  inspection.figures = {static_cast<float>(row.real(11)), static_cast<float>(row.real(12)),
                        static_cast<float>(row.real(13))};
  inspection.outside_elements = static_cast<int>(row.integer(14));
  const std::vector<std::uint8_t> frame = row.blob(15);
  // The smaller size bounds the copy: a longer blob is cut, and a shorter one leaves the remaining
  // cells as they were.
  std::copy_n(frame.begin(), std::min(frame.size(), inspection.frame.size()), inspection.frame.begin());
  // A NULL force_newtons means the inspection has no force reading at all, while a stored 0 is a
  // reading of zero. The calibration is read only along with a force.
  if (!row.is_null(16)) {
    station::PartForce force;
    force.total_force_n = static_cast<float>(row.real(16));
    force.peak_kpa = static_cast<float>(row.real(17));
    // A centre needs both coordinates; if either is NULL, neither is set.
    if (!row.is_null(18) && !row.is_null(19)) {
      force.centre_row = static_cast<float>(row.real(18));
      force.centre_col = static_cast<float>(row.real(19));
    }
    force.calibration = row.text(20);
    inspection.force = force;
  }
  return inspection;
}

// The WHERE of a filter and its parameters, in order.
struct Where {
  std::string sql;
  std::vector<std::int64_t> numbers;  // bound first
  std::vector<std::string> texts;     // then these

  // The terms that take numbers come before those that take texts, because bind hands out the
  // parameters in that order. A new term must keep to it. The terms use the alias i, so the query
  // must name the inspections table so.
  explicit Where(const HistoryFilter& filter) {
    std::vector<std::string> terms;
    if (filter.since_utc_ms) {
      terms.push_back("i.inspected_utc_ms >= ?");
      numbers.push_back(*filter.since_utc_ms);
    }
    if (filter.until_utc_ms) {
      terms.push_back("i.inspected_utc_ms < ?");
      numbers.push_back(*filter.until_utc_ms);
    }
    if (filter.reference) {
      terms.push_back("i.reference_id IN (SELECT id FROM reference_versions WHERE name = ?)");
      texts.push_back(*filter.reference);
    }
    if (filter.verdict) {
      terms.push_back("i.verdict = ?");
      texts.emplace_back(station::verdict_word(*filter.verdict));
    }
    // The first term gets WHERE and the later ones AND: a start and a verdict give " WHERE
    // i.inspected_utc_ms >= ? AND i.verdict = ?". An empty filter leaves the text empty, and every
    // row is taken.
    for (const std::string& term : terms) sql += (sql.empty() ? " WHERE " : " AND ") + term;
  }
  // Numbers from 1, so the query may have no parameters of its own in front of these.
  void bind(Statement& statement) const {
    int index = 1;
    for (const std::int64_t number : numbers) statement.bind(index++, number);
    for (const std::string& text : texts) statement.bind(index++, std::string_view(text));
  }
};

}  // namespace

// The statements that adding and looking up inspections use, compiled once for the life of the
// store. Compiling needs the tables to exist, so this is built after migrate. As the calls share
// them, each use must end in a reset, or the next bind is refused.
struct SqliteHistoryStore::Statements {
  explicit Statements(Database& db)
      : insert_inspection(db,
                          "INSERT INTO inspections (uid, inspected_at, inspected_utc_ms, station, part_id, reference_id, "
                          "software_version, verdict, reasons, contact_area, angle_degrees, offset_inches, "
                          "outside_elements, raw_frame, force_newtons, peak_kpa, centre_row, centre_col, calibration) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT (uid) DO NOTHING"),
        next_part(db,
                  "INSERT INTO station_parts (station, last_number) VALUES (?, 1) ON CONFLICT (station) "
                  "DO UPDATE SET last_number = station_parts.last_number + 1 RETURNING last_number"),
        add_to_totals(db,
                      "INSERT INTO inspection_totals (reference_id, day, verdict, count, area_sum, area_squares) "
                      "VALUES (?, ?, ?, 1, ?, ?) ON CONFLICT (reference_id, day, verdict) DO UPDATE SET "
                      "count = inspection_totals.count + 1, area_sum = inspection_totals.area_sum + excluded.area_sum, "
                      "area_squares = inspection_totals.area_squares + excluded.area_squares"),
        reference_id(db, "SELECT id FROM reference_versions WHERE name = ? AND version = ?"),
        by_id(db, std::string(kInspectionColumns) + " WHERE i.id = ?"),
        by_uid(db, std::string(kInspectionColumns) + " WHERE i.uid = ?") {}

  Statement insert_inspection;
  Statement next_part;
  // The first inspection of a reference, day and verdict makes the row with count 1; later ones
  // add to it. `excluded` is SQLite's name for the row that could not be inserted.
  Statement add_to_totals;
  Statement reference_id;
  Statement by_id;
  Statement by_uid;
};

namespace {

// Brings the file up to the schema this pelm knows, one step per
// transaction, each step and its count committed together.
void migrate(Database& db) {
  // user_version is 0 in a new database, which here means that no step has been taken.
  Statement version(db, "PRAGMA user_version");
  version.step();
  const auto at = static_cast<std::size_t>(version.integer(0));
  version.reset();
  const std::vector<std::string_view>& steps = migrations();
  // The steps of a newer schema are not known here, so the file is refused before anything in it
  // is changed.
  if (at > steps.size()) {
    throw Error(kPathFileAccessError,
                ErrorDetail{"cannot use the history", db.path(), ErrorDetail::Subject::kFile,
                            "a newer pelm made it (schema " + std::to_string(at) + ", this one knows " +
                                std::to_string(steps.size()) + ")",
                            {}});
  }
  // A file of tables of another kind (a plant's history, say) is not made
  // into a station's beside them.
  if (at == 0 && db.has_tables()) {
    throw Error(kPathFileAccessError, ErrorDetail{"cannot use the history", db.path(), ErrorDetail::Subject::kFile,
                                                  "it holds tables that are no station's history", {}});
  }
  // The count is also the index of the next step: a file at 2 with three steps known runs steps[2]
  // and is then at 3. A file that is up to date skips the loop.
  for (std::size_t step = at; step < steps.size(); ++step) {
    Transaction transaction(db);
    db.execute(steps[step]);
    db.execute("PRAGMA user_version = " + std::to_string(step + 1));
    transaction.commit();
  }
}

// Reads one reference from a row of kReferenceColumns and fetches its elements with a second
// query. That query may run while `row` is still open, which lets references() call this in the
// middle of its loop.
Reference reference_of(Database& db, Statement& row) {
  Reference reference;
  const std::int64_t id = row.integer(0);
  reference.name = row.text(1);
  reference.version = static_cast<int>(row.integer(2));
  reference.created = time_of(row.text(3), row.integer(4));
  reference.part_count = static_cast<int>(row.integer(5));
  reference.software_version = row.text(6);
  station::Limits& limits = reference.limits;
  limits.area_tolerance_percent = static_cast<float>(row.real(7));
  limits.spreads = static_cast<float>(row.real(8));
  limits.max_outside = static_cast<int>(row.integer(9));
  limits.spread_floor = static_cast<float>(row.real(10));
  limits.angle_limit_degrees = static_cast<float>(row.real(11));
  limits.offset_limit_inches = static_cast<float>(row.real(12));
  reference.area = {row.real(13), row.real(14)};
  reference.angle = {row.real(15), row.real(16)};
  reference.offset = {row.real(17), row.real(18)};
  Statement elements(db, "SELECT element, mean, spread FROM reference_elements WHERE reference_id = ?");
  elements.bind(1, id);
  while (elements.step()) {
    const std::int64_t element = elements.integer(0);
    // The element number comes from the file and is used as an index, so one outside the array is
    // skipped. Elements without a row keep their default values.
    if (element >= 0 && element < Frame::kDataCells) {
      reference.elements[static_cast<std::size_t>(element)] = {elements.real(1), elements.real(2)};
    }
  }
  return reference;
}

}  // namespace

SqliteHistoryStore::SqliteHistoryStore(const std::string& path) : db_(std::make_unique<Database>(path)) {
  // With a write-ahead log readers can go on while a station commits.
  db_->execute("PRAGMA journal_mode = WAL");
  // FULL syncs the log at each commit, so an inspection reported as stored outlasts a loss of
  // power. With NORMAL the latest commits could be lost.
  db_->execute("PRAGMA synchronous = FULL");
  // SQLite leaves foreign keys off unless each connection asks for them, and ignores the request
  // inside a transaction, so it comes before migrate.
  db_->execute("PRAGMA foreign_keys = ON");
  migrate(*db_);
  statements_ = std::make_unique<Statements>(*db_);
}

SqliteHistoryStore::~SqliteHistoryStore() = default;

int SqliteHistoryStore::schema_version() {
  Statement version(*db_, "PRAGMA user_version");
  version.step();
  return static_cast<int>(version.integer(0));
}

// SQLite answers with the single row "ok" for a sound file, and otherwise with one row per
// problem, joined here by line breaks.
std::string SqliteHistoryStore::integrity_check() {
  Statement check(*db_, "PRAGMA integrity_check");
  std::string found;
  while (check.step()) found += (found.empty() ? "" : "\n") + check.text(0);
  return found;
}

// Stores the reference as the next version of its name and ignores the version it came with. The
// transaction takes the write lock before the highest version is read, so two writers cannot both
// give out the same number.
Reference SqliteHistoryStore::add_reference(const Reference& reference) {
  Transaction transaction(*db_);
  Statement last(*db_, "SELECT COALESCE(MAX(version), 0) FROM reference_versions WHERE name = ?");
  last.bind(1, std::string_view(reference.name));
  last.step();
  Reference stored = reference;
  // COALESCE turns the missing maximum of a new name into 0, so its first version is 1; after
  // versions 1 and 2 comes 3.
  stored.version = static_cast<int>(last.integer(0)) + 1;
  last.reset();
  Statement insert(*db_,
                   "INSERT INTO reference_versions (name, version, created_at, created_utc_ms, part_count, "
                   "software_version, area_tolerance_percent, spreads, max_outside, spread_floor, "
                   "angle_limit_degrees, offset_limit_inches, area_mean, area_spread, angle_mean, angle_spread, "
                   "offset_mean, offset_spread) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const station::Limits& limits = stored.limits;
  insert.bind(1, std::string_view(stored.name))
      .bind(2, std::int64_t{stored.version})
      .bind(3, std::string_view(timestamp_text(stored.created)))
      .bind(4, utc_ms(stored.created))
      .bind(5, std::int64_t{stored.part_count})
      .bind(6, std::string_view(stored.software_version))
      .bind(7, double{limits.area_tolerance_percent})
      .bind(8, double{limits.spreads})
      .bind(9, std::int64_t{limits.max_outside})
      .bind(10, double{limits.spread_floor})
      .bind(11, double{limits.angle_limit_degrees})
      .bind(12, double{limits.offset_limit_inches})
      .bind(13, stored.area.mean)
      .bind(14, stored.area.spread)
      .bind(15, stored.angle.mean)
      .bind(16, stored.angle.spread)
      .bind(17, stored.offset.mean)
      .bind(18, stored.offset.spread);
  insert.run();
  // Read at once, since the inserts of the elements below would change the last id.
  const std::int64_t id = db_->last_insert_id();
  Statement element(*db_, "INSERT INTO reference_elements (reference_id, element, mean, spread) VALUES (?, ?, ?, ?)");
  for (std::size_t i = 0; i < stored.elements.size(); ++i) {
    element.bind(1, id).bind(2, static_cast<std::int64_t>(i)).bind(3, stored.elements[i].mean).bind(4, stored.elements[i].spread);
    // Resets after each element; without that the next bind would fail on a statement already
    // stepped.
    element.run_once();
  }
  transaction.commit();
  return stored;
}

// A version above 0 must match exactly. With 0 or less the second parameter is left out, and the
// descending order with LIMIT 1 picks the newest.
std::optional<Reference> SqliteHistoryStore::reference(const ReferenceKey& key) {
  const std::string sql = std::string(kReferenceColumns) +
                          (key.version > 0 ? " WHERE name = ? AND version = ?" : " WHERE name = ? ORDER BY version DESC LIMIT 1");
  Statement query(*db_, sql);
  query.bind(1, std::string_view(key.name));
  if (key.version > 0) query.bind(2, std::int64_t{key.version});
  if (!query.step()) return std::nullopt;
  return reference_of(*db_, query);
}

std::vector<Reference> SqliteHistoryStore::references() {
  Statement query(*db_, std::string(kReferenceColumns) + " ORDER BY name, version");
  std::vector<Reference> found;
  while (query.step()) found.push_back(reference_of(*db_, query));
  return found;
}

// Stores an inspection once per uid and returns it as stored, with its id and part id. What it
// writes is in one transaction: if a step throws, the row, the part number, the totals and the
// plant's queue all go back to what they were.
Inspection SqliteHistoryStore::add_inspection(const Inspection& inspection) {
  Transaction transaction(*db_);
  // A uid delivered again gives back the first inspection, whatever the new one holds, and adds
  // nothing to the totals. The write lock is already held, so no other writer can store the uid
  // between this look and the insert.
  if (std::optional<Inspection> stored = inspection_by_uid(inspection.uid)) return *stored;
  Statement& find = statements_->reference_id;
  find.bind(1, std::string_view(inspection.reference.name)).bind(2, std::int64_t{inspection.reference.version});
  if (!find.step()) {
    // The statement is shared, so it is reset before the throw too; a step that fails by itself
    // has already been reset.
    find.reset();
    throw Error(kPathFileAccessError, ErrorDetail{"cannot store the inspection in", db_->path(), ErrorDetail::Subject::kFile,
                                                  "it has no reference " + station::key_text(inspection.reference),
                                                  {}});
  }
  const std::int64_t reference_id = find.integer(0);
  find.reset();
  Inspection stored = inspection;
  // A given part id is kept and leaves the station's sequence alone.
  if (stored.part_id.empty()) {
    Statement& next = statements_->next_part;
    next.bind(1, std::string_view(stored.station));
    // SQLite makes the change in the first step, before it returns the row, so one step both
    // raises and reads the number. A new station line1 gets 1 and thus line1-1.
    next.step();
    stored.part_id = stored.station + "-" + std::to_string(next.integer(0));
    // Without this the statement would still count as a write in progress, and COMMIT would be
    // refused.
    next.reset();
  }
  Statement& insert = statements_->insert_inspection;
  insert.bind(1, std::string_view(stored.uid))
      .bind(2, std::string_view(timestamp_text(stored.time)))
      .bind(3, utc_ms(stored.time))
      .bind(4, std::string_view(stored.station))
      .bind(5, std::string_view(stored.part_id))
      .bind(6, reference_id)
      .bind(7, std::string_view(stored.software_version))
      .bind(8, station::verdict_word(stored.verdict))
      .bind(9, std::string_view(lines_text(stored.reasons)))
      .bind(10, double{stored.figures.contact_area})
      .bind(11, double{stored.figures.angle_degrees})
      .bind(12, double{stored.figures.offset_inches})
      .bind(13, std::int64_t{stored.outside_elements.value_or(0)})
      .bind(14, std::span<const std::uint8_t>(stored.frame));
  const auto& force = stored.force;
  // Widens a coordinate to double and keeps a missing one missing, so that it is bound as NULL.
  const auto optional = [](const std::optional<float>& value) {
    return value ? std::optional<double>(*value) : std::nullopt;
  };
  insert.bind(15, force ? std::optional<double>(force->total_force_n) : std::nullopt)
      .bind(16, force ? std::optional<double>(force->peak_kpa) : std::nullopt)
      .bind(17, force ? optional(force->centre_row) : std::nullopt)
      .bind(18, force ? optional(force->centre_col) : std::nullopt)
      .bind(19, force ? std::optional<std::string_view>(force->calibration) : std::nullopt);
  insert.run_once();
  // Must stay directly behind the insert: the rows written below may change the last id.
  stored.id = db_->last_insert_id();
  const double area = stored.figures.contact_area;
  Statement& totals = statements_->add_to_totals;
  // The day is that of the inspection's own time, not of its storing, so a late one still counts
  // where stats looks for it.
  totals.bind(1, reference_id)
      .bind(2, day_of(utc_ms(stored.time)))
      .bind(3, station::verdict_word(stored.verdict))
      .bind(4, area)
      .bind(5, area * area);
  totals.run_once();
  // Queued in the same transaction, so an inspection cannot be stored and yet missing from the
  // queue. Those stored while the flag is off are not queued.
  if (keep_for_plant_) {
    Statement wait(*db_, "INSERT INTO plant_outbox (inspection_id) VALUES (?)");
    wait.bind(1, stored.id).run();
  }
  transaction.commit();
  return stored;
}

// Returns the queue by rising id, starting behind `after`, so a caller can go through it in pages
// by passing the last id it received.
std::vector<Inspection> SqliteHistoryStore::waiting_for_plant(std::int64_t after, std::size_t limit) {
  Statement query(*db_, std::string(kInspectionColumns) +
                            " JOIN plant_outbox o ON o.inspection_id = i.id WHERE i.id > ? ORDER BY i.id LIMIT ?");
  // The cap of 1048576 also keeps a huge limit from becoming negative in the cast, which SQLite
  // would read as no limit.
  query.bind(1, after).bind(2, static_cast<std::int64_t>(std::min<std::size_t>(limit, 1U << 20U)));
  std::vector<Inspection> found;
  while (query.step()) found.push_back(inspection_of(query));
  return found;
}

// Moves one inspection from the queue to the list of those sent.
void SqliteHistoryStore::taken_by_plant(std::int64_t id) {
  Transaction transaction(*db_);
  Statement remove(*db_, "DELETE FROM plant_outbox WHERE inspection_id = ?");
  remove.bind(1, id).run();
  // The id goes to plant_sent only if it was really waiting, so a second report of the same id, or
  // an unknown one, changes nothing. The count must be read before another statement writes.
  if (db_->changes() > 0) {
    Statement keep(*db_, "INSERT OR IGNORE INTO plant_sent (inspection_id) VALUES (?)");
    keep.bind(1, id).run();
  }
  transaction.commit();
}

// Puts inspections already sent back into the queue if they were made at or after `utc_ms`, and
// returns the highest id put back, or 0 if there was none. The limit favours the newest ids: with
// 5, 6, 7 and 8 sent and a limit of 2, 7 and 8 go back, 8 is returned, and 5 and 6 stay as sent.
std::int64_t SqliteHistoryStore::send_again_from(std::int64_t utc_ms, std::size_t limit) {
  Transaction transaction(*db_);
  Statement again(*db_,
                  "INSERT OR IGNORE INTO plant_outbox (inspection_id) SELECT s.inspection_id FROM plant_sent s"
                  " JOIN inspections i ON i.id = s.inspection_id WHERE i.inspected_utc_ms >= ?"
                  " ORDER BY s.inspection_id DESC LIMIT ?");
  again.bind(1, utc_ms).bind(2, static_cast<std::int64_t>(std::min<std::size_t>(limit, 1U << 20U))).run();
  // An id is normally in one table or the other. Only those just copied are in both, which is how
  // they are told from inspections that were waiting already, so this must run before the delete
  // below.
  Statement newest(*db_,
                   "SELECT coalesce(max(inspection_id), 0) FROM plant_outbox"
                   " WHERE inspection_id IN (SELECT inspection_id FROM plant_sent)");
  newest.step();
  const std::int64_t moved = newest.integer(0);
  Statement forget(*db_, "DELETE FROM plant_sent WHERE inspection_id IN (SELECT inspection_id FROM plant_outbox)");
  forget.run();
  transaction.commit();
  return moved;
}

std::size_t SqliteHistoryStore::count_waiting_for_plant() {
  Statement count(*db_, "SELECT COUNT(*) FROM plant_outbox");
  count.step();
  return static_cast<std::size_t>(count.integer(0));
}

std::optional<Inspection> SqliteHistoryStore::inspection(std::int64_t id) {
  Statement& query = statements_->by_id;
  query.bind(1, id);
  std::optional<Inspection> found;
  if (query.step()) found = inspection_of(query);
  query.reset();
  return found;
}

// Opens no transaction of its own, because add_inspection calls it inside one and SQLite does not
// nest BEGIN. The row is copied out before the reset, which would make it unreadable.
std::optional<Inspection> SqliteHistoryStore::inspection_by_uid(const std::string& uid) {
  Statement& query = statements_->by_uid;
  query.bind(1, std::string_view(uid));
  std::optional<Inspection> found;
  if (query.step()) found = inspection_of(query);
  query.reset();
  return found;
}

// Hands over one inspection at a time, so a long history need not fit in memory. Each is a
// temporary: a callback that wants to keep it must copy it. Equal times are ordered by id, so the
// order is the same on each run.
void SqliteHistoryStore::for_each_inspection(const HistoryFilter& filter, FunctionRef<void(const Inspection&)> take) {
  const Where where(filter);
  Statement query(*db_, std::string(kInspectionColumns) + where.sql + " ORDER BY i.inspected_utc_ms, i.id");
  where.bind(query);
  while (query.step()) take(inspection_of(query));
}

namespace {

// The inspections a filter takes, one by one, added to `sums`.
void add_rows(Database& db, const HistoryFilter& filter, SumsById& sums) {
  const Where where(filter);
  Statement query(db,
                  "SELECT i.reference_id, COUNT(*), SUM(CASE WHEN i.verdict = 'pass' THEN 1 ELSE 0 END), "
                  "SUM(i.contact_area), SUM(i.contact_area * i.contact_area) FROM inspections i" +
                      where.sql + " GROUP BY i.reference_id");
  where.bind(query);
  // Adds to what is already there, since stats calls this for both ends of a range. An empty range
  // forms no groups and so adds no entry.
  while (query.step()) {
    Sums& s = sums[query.integer(0)];
    s.count += query.integer(1);
    s.passes += query.integer(2);
    s.area += query.real(3);
    s.squares += query.real(4);
  }
}

// The totals of the whole days from `first` to before `last`.
void add_days(Database& db, const HistoryFilter& filter, std::int64_t first, std::int64_t last, SumsById& sums) {
  // The totals have a day where inspections have a time, and no alias i, so Where does not fit and
  // the terms are built here. Of the filter only the reference and the verdict are used; the
  // caller turns its times into days.
  std::string sql =
      "SELECT reference_id, verdict, SUM(count), SUM(area_sum), SUM(area_squares) FROM inspection_totals "
      "WHERE day >= ? AND day < ?";
  if (filter.reference) sql += " AND reference_id IN (SELECT id FROM reference_versions WHERE name = ?)";
  if (filter.verdict) sql += " AND verdict = ?";
  Statement query(db, sql + " GROUP BY reference_id, verdict");
  query.bind(1, first);
  query.bind(2, last);
  // The two days took parameters 1 and 2. The optional ones follow in the order in which their
  // terms were appended.
  int index = 3;
  if (filter.reference) query.bind(index++, std::string_view(*filter.reference));
  if (filter.verdict) query.bind(index++, station::verdict_word(*filter.verdict));
  while (query.step()) {
    Sums& s = sums[query.integer(0)];
    const std::int64_t count = query.integer(2);
    s.count += count;
    // The groups are split by verdict, so a reference can give two rows: both add to the count,
    // and only the pass row adds to the passes.
    if (query.text(1) == "pass") s.passes += count;
    s.area += query.real(3);
    s.squares += query.real(4);
  }
}

// Needs a count of at least 1, as the mean divides by it. Areas of 0.30, 0.35 and 0.40 have the
// sum 1.05 and the squares 0.3725: the mean is 0.35, 0.3725 - 3 * 0.1225 leaves 0.005, and the
// root of 0.005 / 2 is 0.05.
VersionStats stats_of(const Sums& sums) {
  VersionStats stats;
  stats.count = sums.count;
  stats.passes = sums.passes;
  const double n = static_cast<double>(sums.count);
  const double mean = sums.area / n;
  // For nearly equal areas rounding can take the difference just below zero, where the root would
  // give NaN.
  const double squares = std::max(0.0, sums.squares - n * mean * mean);
  stats.area = {mean, n > 1.0 ? std::sqrt(squares / (n - 1.0)) : 0.0};
  return stats;
}

}  // namespace

// Whole days inside the range come from the daily totals; only the part
// days at its ends are read inspection by inspection.
std::vector<VersionStats> SqliteHistoryStore::stats(const HistoryFilter& filter) {
  // Stands for a side without a limit. It is small enough that multiplying it by kDayMs stays
  // within 64 bits.
  constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max() / kDayMs - 1;
  // The start is rounded up to a midnight and the end down. From 05:00 on day 10 to 02:00 on day
  // 13, first is 11 and last is 13, so the totals give days 11 and 12. A start exactly at midnight
  // keeps its own day.
  const std::int64_t first = filter.since_utc_ms ? day_of(*filter.since_utc_ms + kDayMs - 1) : -kNever;
  const std::int64_t last = filter.until_utc_ms ? day_of(*filter.until_utc_ms) : kNever;
  SumsById sums;
  if (first < last) {
    add_days(*db_, filter, first, last, sums);
    // The part day before the first whole one, in the example 05:00 to midnight on day 10. It is
    // empty if the start is a midnight; without a start the totals reach back to the beginning.
    if (filter.since_utc_ms) {
      HistoryFilter head = filter;
      head.until_utc_ms = first * kDayMs;
      add_rows(*db_, head, sums);
    }
    // The part day behind the last whole one, in the example midnight to 02:00 on day 13.
    if (filter.until_utc_ms) {
      HistoryFilter tail = filter;
      tail.since_utc_ms = last * kDayMs;
      add_rows(*db_, tail, sums);
    }
  } else {
    // No whole day lies inside. From 01:00 to 20:00 on day 10, first is 11 and last is 10, and a
    // head up to day 11 would run past the end, so the rows are read with the filter as it is.
    add_rows(*db_, filter, sums);
  }
  // The sums are keyed by id, so this list supplies the names and the order by name and version.
  // Versions without an inspection in the range are passed over, which also keeps a count of 0
  // away from stats_of.
  Statement names(*db_, "SELECT id, name, version FROM reference_versions ORDER BY name, version");
  std::vector<VersionStats> found;
  while (names.step()) {
    const auto at = sums.find(names.integer(0));
    if (at == sums.end() || at->second.count == 0) continue;
    VersionStats stats = stats_of(at->second);
    stats.reference = {names.text(1), static_cast<int>(names.integer(2))};
    found.push_back(stats);
  }
  return found;
}

}  // namespace pelm::history
