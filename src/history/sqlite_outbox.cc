/*
 * Presents the history store's plant methods as the outbox that the plant link works through.
 * Inspections come out as pairs of number and report; the number is the key that marks one as
 * sent, and also the point after which the next batch starts. All state lives in the history file.
 */
#include "history/sqlite_outbox.h"

#include "history/sqlite_history_store.h"
#include "storage/recording.h"

namespace pelm::history {

// keep_for_plant() is not called on this store, as it only reads and clears what the station's own
// store has put in the outbox.
SqliteOutbox::SqliteOutbox(const std::string& path)
    : store_(std::make_unique<SqliteHistoryStore>(path)) {}

// Defined here because the header only declares SqliteHistoryStore, and unique_ptr needs the
// complete type to delete it.
SqliteOutbox::~SqliteOutbox() = default;

std::vector<sparkplug::Outbox::Entry> SqliteOutbox::waiting(std::int64_t after, std::size_t limit) {
  std::vector<Entry> entries;
  for (const station::Inspection& inspection : store_->waiting_for_plant(after, limit)) {
    entries.push_back({inspection.id, report_of(inspection)});
  }
  return entries;
}

void SqliteOutbox::mark_sent(std::int64_t key) { store_->taken_by_plant(key); }

std::size_t SqliteOutbox::count_waiting() { return store_->count_waiting_for_plant(); }

std::int64_t SqliteOutbox::send_again_from(std::int64_t time_ms, std::size_t limit) {
  return store_->send_again_from(time_ms, limit);
}

sparkplug::InspectionReport report_of(const station::Inspection& inspection) {
  sparkplug::InspectionReport report;
  report.uid = inspection.uid;
  // The bare tick count is passed on, so the inspection's clock must tick in milliseconds.
  report.time_ms = inspection.time.utc.time_since_epoch().count();
  report.time_text = timestamp_text(inspection.time);
  report.part_id = inspection.part_id;
  // Every verdict other than kPass travels as not passed.
  report.pass = inspection.verdict == station::Verdict::kPass;
  report.reasons = inspection.reasons;
  report.contact_area = inspection.figures.contact_area;
  report.edge_angle = inspection.figures.angle_degrees;
  report.centre_offset = inspection.figures.offset_inches;
  report.outside_elements = inspection.outside_elements;
  report.reference = station::key_text(inspection.reference);
  report.software_version = inspection.software_version;
  report.raw = inspection.frame;
  // Without a force measurement these fields keep their defaults: force_n has no value and
  // calibration is empty.
  if (inspection.force) {
    report.force_n = inspection.force->total_force_n;
    report.peak_kpa = inspection.force->peak_kpa;
    report.centre_row = inspection.force->centre_row;
    report.centre_col = inspection.force->centre_col;
    report.calibration = inspection.force->calibration;
  }
  return report;
}

}  // namespace pelm::history
