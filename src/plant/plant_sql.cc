#include "plant/plant_sql.h"

#include "common/error.h"

namespace pelm::plant {

std::vector<std::string> plant_schema_steps(const SqlWords& words) {
  const std::string id(words.id_column), bytes(words.bytes), now(words.now_ms);
  return {
      // 1: the inspections as a station keeps them, and the stations.
      R"sql(
CREATE TABLE inspections (
  id )sql" + id + R"sql(,
  uid TEXT NOT NULL UNIQUE,
  inspected_at TEXT NOT NULL,
  inspected_utc_ms BIGINT NOT NULL,
  group_id TEXT NOT NULL,
  station TEXT NOT NULL,
  part_id TEXT NOT NULL,
  reference_name TEXT NOT NULL,
  reference_version INTEGER NOT NULL,
  software_version TEXT NOT NULL,
  verdict TEXT NOT NULL CHECK (verdict IN ('pass', 'fail')),
  reasons TEXT NOT NULL,
  contact_area DOUBLE PRECISION NOT NULL,
  angle_degrees DOUBLE PRECISION,
  offset_inches DOUBLE PRECISION,
  raw_frame )sql" + bytes + R"sql( NOT NULL CHECK (length(raw_frame) = 160),
  historical BOOLEAN NOT NULL,
  stored_utc_ms BIGINT NOT NULL DEFAULT )sql" + now + R"sql(
);
CREATE INDEX inspections_by_time ON inspections (inspected_utc_ms);
CREATE INDEX inspections_by_station ON inspections (group_id, station, inspected_utc_ms);
CREATE TABLE stations (
  group_id TEXT NOT NULL,
  station TEXT NOT NULL,
  online BOOLEAN NOT NULL,
  pad_online BOOLEAN NOT NULL,
  bd_seq BIGINT,
  born_utc_ms BIGINT,
  died_utc_ms BIGINT,
  last_seen_utc_ms BIGINT NOT NULL,
  software_version TEXT NOT NULL DEFAULT '',
  reference TEXT NOT NULL DEFAULT '',
  calibration TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (group_id, station)
);
)sql",
      // 2: a part's calibrated figures, where its station had the pad's calibration.
      R"sql(
ALTER TABLE inspections ADD COLUMN force_newtons DOUBLE PRECISION;
ALTER TABLE inspections ADD COLUMN peak_kpa DOUBLE PRECISION;
ALTER TABLE inspections ADD COLUMN centre_row DOUBLE PRECISION;
ALTER TABLE inspections ADD COLUMN centre_col DOUBLE PRECISION;
ALTER TABLE inspections ADD COLUMN calibration TEXT;
)sql",
      // 3: how many elements lay outside the reference's spreads, where the station sent it.
      R"sql(
ALTER TABLE inspections ADD COLUMN outside_elements INTEGER;
)sql",
  };
}

namespace {

// The statement with its parameters marked as the database marks them.
std::string marked(std::string sql, char mark) {
  for (char& c : sql) {
    if (c == '$') c = mark;
  }
  return sql;
}

}  // namespace

StationStatements station_statements(const SqlWords& words) {
  return {
      marked("INSERT INTO stations (group_id, station, online, pad_online, bd_seq, born_utc_ms, last_seen_utc_ms, "
             "software_version, reference, calibration) VALUES ($1, $2, true, false, $3, $4, $4, $5, $6, $7) "
             "ON CONFLICT (group_id, station) DO UPDATE SET online = true, pad_online = false, bd_seq = $3, "
             "born_utc_ms = $4, last_seen_utc_ms = $4, software_version = $5, reference = $6, calibration = $7",
             words.mark),
      // A death from an older session than the one that is up says nothing
      // about the station now: its bdSeq is not the one of the last birth.
      marked("UPDATE stations SET online = false, pad_online = false, died_utc_ms = $3, last_seen_utc_ms = $3 "
             "WHERE group_id = $1 AND station = $2 AND (bd_seq IS NULL OR bd_seq = $4 OR $4 IS NULL)",
             words.mark),
      marked("INSERT INTO stations (group_id, station, online, pad_online, last_seen_utc_ms) VALUES ($1, $2, true, $4, "
             "$3) ON CONFLICT (group_id, station) DO UPDATE SET online = true, last_seen_utc_ms = " +
                 std::string(words.greater) +
                 "(stations.last_seen_utc_ms, $3), pad_online = CASE WHEN $5 THEN $4 ELSE stations.pad_online END",
             words.mark),
  };
}

void check_schema_version(int version, const std::string& database) {
  const int known = static_cast<int>(plant_schema_steps(kSqliteWords).size());
  if (version <= known) return;
  ErrorDetail detail;
  detail.what = "cannot use the plant's database";
  detail.subject = database;
  detail.reason = "its schema is version " + std::to_string(version) + ", newer than this pelm's " + std::to_string(known);
  detail.advice = "Use the pelm that made it, or a newer one";
  throw Error(kDeviceIoError, detail);
}

}  // namespace pelm::plant
