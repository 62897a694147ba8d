/*
 * Checks the outbox together with the history store that fills it, both open on one file in a
 * temporary folder. The helpers store numbered parts, P1 before the store keeps anything for the
 * plant and the rest after. In a new file the inspection numbers then match the part numbers, and
 * the tests lean on this when they use keys such as 3 or 5. Covered are order and batches, the
 * content of a report, and sending again.
 */
#include "history/sqlite_outbox.h"

#include <gtest/gtest.h>

#include "history/sqlite_history_store.h"
#include "station/uid.h"
#include "support/temp_folder.h"

namespace pelm::history {
namespace {

// In a new file this becomes version 1 of its name, which is why a report's reference reads
// bracket@1.
station::Reference stored_reference(SqliteHistoryStore& store) {
  RawFrame part{};
  part.fill(9);
  return store.add_reference(station::build_reference("bracket", {part, part}, {}, {}));
}

// Everything that varies follows from n: even parts fail with two reasons, odd ones pass with
// none, and part 2 has a contact area of 0.25 * 2 = 0.5.
station::Inspection part(const station::Reference& reference, station::UidMaker& uids, int n) {
  station::Inspection inspection;
  inspection.uid = uids.next();
  // A minute between parts makes time order and number order agree, which the test of sending
  // again relies on.
  inspection.time.utc += std::chrono::minutes(n);
  inspection.time.offset = std::chrono::minutes(60);
  inspection.station = "line-3";
  inspection.part_id = "P" + std::to_string(n);
  inspection.reference = reference.key();
  inspection.software_version = "1.2.3";
  inspection.verdict = n % 2 == 0 ? station::Verdict::kFail : station::Verdict::kPass;
  if (n % 2 == 0) inspection.reasons = {"contact area too small", "edge angle too steep"};
  inspection.figures = {0.25F * static_cast<float>(n), 1.5F, -0.125F};
  inspection.frame.fill(static_cast<std::uint8_t>(n));
  // One element unlike the others, so that a shifted frame would not compare equal.
  inspection.frame[159] = 255;
  return inspection;
}

std::vector<std::string> parts_of(const std::vector<sparkplug::Outbox::Entry>& entries) {
  std::vector<std::string> parts;
  for (const auto& e : entries) parts.push_back(e.report.part_id);
  return parts;
}

// P1 stored before the plant link (never sent), P2 to P`last` kept for the plant.
void store_parts(SqliteHistoryStore& store, station::UidMaker& uids, int last) {
  const station::Reference reference = stored_reference(store);
  store.add_inspection(part(reference, uids, 1));
  // Affects only what is stored from here on, so P1 must come before it. With `last` at 5, four
  // parts wait.
  store.keep_for_plant();
  for (int n = 2; n <= last; ++n) store.add_inspection(part(reference, uids, n));
}

TEST(SqliteOutbox, OnlyInspectionsKeptForThePlantWaitInOrderAndOutliveTheStation) {
  const testing::TempFolder folder("pelm-outbox");
  const std::string path = folder.file("pelm.db");
  station::UidMaker uids(7);
  {
    SqliteHistoryStore store(path);
    store_parts(store, uids, 5);
    store.add_inspection(store.inspection(5).value());  // delivered twice: stored and kept once
  }
  SqliteOutbox outbox(path);
  EXPECT_EQ(outbox.count_waiting(), 4U);
  const auto first = outbox.waiting(0, 2);
  EXPECT_EQ(parts_of(first), (std::vector<std::string>{"P2", "P3"}));
  // The key given is itself left out: the first batch ended at 3, so this one starts at 4.
  EXPECT_EQ(parts_of(outbox.waiting(first.back().key, 10)), (std::vector<std::string>{"P4", "P5"}));

  outbox.mark_sent(first[0].key);
  outbox.mark_sent(first[0].key);  // an acknowledgement that comes twice takes nothing more
  EXPECT_EQ(outbox.count_waiting(), 3U);
  // A second connection while the first is still open: the removal must be in the file, not just
  // in the first outbox's memory.
  SqliteOutbox reopened(path);
  EXPECT_EQ(parts_of(reopened.waiting(0, 10)), (std::vector<std::string>{"P3", "P4", "P5"}));
}

TEST(SqliteOutbox, AWaitingInspectionTravelsWithEverythingTheStationStored) {
  const testing::TempFolder folder("pelm-outbox");
  const std::string path = folder.file("pelm.db");
  station::UidMaker uids(8);
  station::Inspection stored;
  {
    SqliteHistoryStore store(path);
    const station::Reference reference = stored_reference(store);
    store.keep_for_plant();
    // The returned copy carries the number the store gave it, which the entry's key is compared
    // with below.
    stored = store.add_inspection(part(reference, uids, 2));
    station::Inspection calibrated = part(reference, uids, 3);
    // Five different values, so that two fields swapped on the way through the file or the report
    // would show.
    calibrated.force = station::PartForce{12.5F, 40.0F, 7.5F, 2.25F, "00112233aabbccdd"};
    store.add_inspection(calibrated);
  }
  SqliteOutbox outbox(path);
  const auto entries = outbox.waiting(0, 10);
  ASSERT_EQ(entries.size(), 2U);
  const sparkplug::InspectionReport& r = entries[0].report;
  EXPECT_EQ(entries[0].key, stored.id);
  EXPECT_EQ(r.uid, stored.uid);
  EXPECT_EQ(r.time_ms, stored.time.utc.time_since_epoch().count());
  EXPECT_NE(r.time_text.find("+01:00"), std::string::npos) << r.time_text;
  EXPECT_EQ(r.part_id, "P2");
  EXPECT_FALSE(r.pass);
  EXPECT_EQ(r.reasons, stored.reasons);
  EXPECT_FLOAT_EQ(r.contact_area, 0.5F);
  // 1.5 and -0.125 are exact in binary, so they must come back from the file unchanged.
  EXPECT_EQ(r.edge_angle, 1.5F);
  EXPECT_EQ(r.centre_offset, -0.125F);
  EXPECT_EQ(r.reference, "bracket@1");
  EXPECT_EQ(r.software_version, "1.2.3");
  EXPECT_EQ(r.raw, stored.frame);
  // Part 2 was stored without a force, and this must arrive as no value rather than as zero.
  EXPECT_EQ(r.force_n, std::nullopt);
  EXPECT_EQ(r.calibration, "");
  const sparkplug::InspectionReport& c = entries[1].report;
  EXPECT_EQ(c.force_n, 12.5F);
  EXPECT_EQ(c.peak_kpa, 40.0F);
  EXPECT_EQ(c.centre_row, 7.5F);
  EXPECT_EQ(c.centre_col, 2.25F);
  EXPECT_EQ(c.calibration, "00112233aabbccdd");
}

TEST(SqliteOutbox, ThePlantCanAskAgainForWhatItTookFromATimeOnTheNewestFirstWithinALimit) {
  const testing::TempFolder folder("pelm-outbox");
  const std::string path = folder.file("pelm.db");
  station::UidMaker uids(7);
  SqliteHistoryStore store(path);
  store_parts(store, uids, 6);
  SqliteOutbox outbox(path);
  // waiting() returns its own list, so marking entries as sent does not disturb the loop.
  for (const auto& entry : outbox.waiting(0, 4)) outbox.mark_sent(entry.key);  // P2..P5 taken, P6 waits
  const std::int64_t p3_time = store.inspection(3)->time.utc.time_since_epoch().count();

  // P3's own time counts as well, so P3, P4 and P5 qualify; the limit of 2 drops the oldest, and 5
  // is the newest number put back.
  EXPECT_EQ(outbox.send_again_from(p3_time, 2), 5);  // P4 and P5, the newest two from P3's time on
  EXPECT_EQ(parts_of(outbox.waiting(0, 10)), (std::vector<std::string>{"P4", "P5", "P6"}));
  // P1 was never in the outbox, so time 0 does not bring it in. The answer is 3, the newest put
  // back now, not 6, the newest waiting.
  EXPECT_EQ(outbox.send_again_from(0, 100), 3);  // P2 and P3; those waiting are not doubled
  EXPECT_EQ(parts_of(outbox.waiting(0, 10)), (std::vector<std::string>{"P2", "P3", "P4", "P5", "P6"}));
  // Everything the plant had taken is waiting again, so nothing is left to put back.
  EXPECT_EQ(outbox.send_again_from(0, 100), 0);
}

}  // namespace
}  // namespace pelm::history
