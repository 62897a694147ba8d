// The plant's history as every database of the plant keeps it: PostgreSQL
// on a server of the test's own and a SQLite file must store and list
// alike, so that a plant may choose either.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/error.h"
#include "fakes/inspection_reports.h"
#include "storage/recording.h"
#include "support/plant_databases.h"

namespace pelm::plant {
namespace {

using Kind = StationEvent::Kind;

// std::nullopt leaves a term out of the filter.
station::HistoryFilter filter(std::optional<std::int64_t> since, std::optional<std::int64_t> until,
                              std::optional<std::string> reference, std::optional<station::Verdict> verdict) {
  station::HistoryFilter f;
  f.since_utc_ms = since;
  f.until_utc_ms = until;
  f.reference = std::move(reference);
  f.verdict = verdict;
  return f;
}

// Each test runs once for each kind of database, on a store opened afresh in SetUp. The tests
// speak to the store through PlantDatabase, and to the database itself through `kind` where the
// interface does not show enough.
template <class DatabaseKind>
class PlantStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running, so no test meets the null store.
    if (!kind.available()) GTEST_SKIP() << kind.problem();
    store = kind.open();
  }
  // Keeps the order of the list, so comparing the result checks the sorting as well as the choice.
  std::vector<std::string> uids(const station::HistoryFilter& filter = {}) {
    std::vector<std::string> found;
    for (const station::Inspection& i : testing::inspections_in(*store, filter)) found.push_back(i.uid);
    return found;
  }
  // Fills in the birth's texts for every kind of event. Without a bd_seq the event carries none,
  // which matters for deaths.
  static StationEvent event(Kind kind, std::int64_t at, std::optional<std::uint64_t> bd_seq = std::nullopt) {
    StationEvent e;
    e.kind = kind;
    e.group = "pelm";
    e.station = "line-3";
    e.utc_ms = at;
    e.bd_seq = bd_seq;
    e.software_version = "1.0.0";
    e.reference = "bracket@3";
    e.calibration = "none";
    return e;
  }

  // Declared before the store, so that the store is destroyed first, while its database's helper
  // still exists.
  DatabaseKind kind;
  std::unique_ptr<PlantDatabase> store;
};

using Kinds = ::testing::Types<testing::PostgresPlant, testing::SqlitePlant>;
// The fixture is a template, so the test bodies reach its members through `this->`.
TYPED_TEST_SUITE(PlantStoreTest, Kinds);

// Covers a repeat within one write as well as one in a later write, where the order is also turned
// round.
TYPED_TEST(PlantStoreTest, AnInspectionDeliveredTwiceIsStoredOnce) {
  const CollectedInspection first{"pelm", "line-3", false, sample_report(1)};
  const CollectedInspection second{"pelm", "line-3", true, sample_report(2)};
  // Three are handed over but two are new: the repeat of `first` in the same write does not count.
  EXPECT_EQ(this->store->write({first, second, first}, {}), 2U);
  EXPECT_EQ(this->store->write({second, first}, {}), 0U);
  EXPECT_EQ(this->uids(), (std::vector<std::string>{"line-3-1", "line-3-2"}));
  // Asked in SQL because inspection_of does not pass the flag on. The CASE makes a word of it,
  // since the two databases print a boolean differently.
  const std::string waited = "SELECT CASE WHEN historical THEN 'waited' ELSE 'live' END FROM inspections WHERE uid = ";
  EXPECT_EQ(this->kind.answer(waited + "'line-3-1'"), "live");
  EXPECT_EQ(this->kind.answer(waited + "'line-3-2'"), "waited");
  // A second store on the same database finds its schema and rows in place.
  this->store = this->kind.open();
  EXPECT_EQ(this->uids().size(), 2U);
}

// Stores a full report, one with its optional fields cleared and a calibrated one. Their times lie
// 1000 ms apart, which fixes their places in the list as 0, 1 and 2.
TYPED_TEST(PlantStoreTest, TheListGivesBackWhatTheStationSentWithItsStation) {
  sparkplug::InspectionReport r = sample_report(5);
  // The lowest and highest byte values at the two ends of the frame show that it is kept as bytes:
  // as text, a zero could end it early and 255 is not valid UTF-8.
  r.raw[0] = 0;
  r.raw[159] = 255;
  sparkplug::InspectionReport bare = sample_report(6, r.time_ms + 1000);
  bare.pass = true;
  bare.reasons.clear();
  bare.edge_angle.reset();
  bare.centre_offset.reset();
  bare.reference = "no version";
  const sparkplug::InspectionReport calibrated = calibrated_report(7, r.time_ms + 2000);
  this->store->write({{"pelm", "line-3", false, r}, {"pelm", "line-4", false, bare}, {"pelm", "line-4", false, calibrated}},
                     {});

  const std::vector<station::Inspection> found = testing::inspections_in(*this->store);
  ASSERT_EQ(found.size(), 3U);
  const station::Inspection& i = found[0];
  // The database hands out the number, so the test asks only that there is one.
  EXPECT_GT(i.id, 0);
  EXPECT_EQ(i.uid, r.uid);
  EXPECT_EQ(timestamp_text(i.time), r.time_text);  // the station's local time and offset
  EXPECT_EQ(i.station, "line-3");
  EXPECT_EQ(i.part_id, r.part_id);
  EXPECT_EQ(i.reference, (station::ReferenceKey{"bracket", 3}));
  EXPECT_EQ(i.software_version, r.software_version);
  EXPECT_EQ(i.verdict, station::Verdict::kFail);
  EXPECT_EQ(i.reasons, r.reasons);
  EXPECT_FLOAT_EQ(i.figures.contact_area, r.contact_area);
  EXPECT_FLOAT_EQ(i.figures.angle_degrees, *r.edge_angle);
  EXPECT_FLOAT_EQ(i.figures.offset_inches, *r.centre_offset);
  EXPECT_EQ(i.frame, r.raw);

  const station::Inspection& b = found[1];
  EXPECT_EQ(b.station, "line-4");
  EXPECT_EQ(b.verdict, station::Verdict::kPass);
  EXPECT_TRUE(b.reasons.empty());
  // There is no @ in the text, so all of it becomes the name.
  EXPECT_EQ(b.reference, (station::ReferenceKey{"no version", 0}));
  // NaN equals nothing, itself included, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(b.figures.angle_degrees));  // not sent, so not made up
  EXPECT_TRUE(std::isnan(b.figures.offset_inches));
  EXPECT_FALSE(b.force.has_value());

  // The calibrated figures where the station had them.
  ASSERT_TRUE(found[2].force.has_value());
  // Exact equality holds, because floats come back unchanged from double columns.
  EXPECT_EQ(*found[2].force, (station::PartForce{41.5F, 96.25F, 8.5F, 4.75F, "0123456789abcdef"}));
  EXPECT_FALSE(found[0].force.has_value());
}

// The inspection decided at 5000 is stored before the one decided at 1000, so going by the last
// row or highest id would give the wrong answer. The "east" group has a station of the same name,
// whose 9000 must not count for "pelm". A station without inspections gives none, not 0.
TYPED_TEST(PlantStoreTest, TheNewestInspectionOfAStationIsTheLastDecidedNotTheLastStored) {
  const std::int64_t t0 = 1767225600000;
  this->store->write({{"pelm", "line-3", false, sample_report(2, t0 + 5000)},
                      {"pelm", "line-3", true, sample_report(1, t0 + 1000)},
                      {"east", "line-3", false, sample_report(3, t0 + 9000)}},
                     {});
  EXPECT_EQ(this->store->newest_inspection_ms("pelm", "line-3"), t0 + 5000);
  EXPECT_EQ(this->store->newest_inspection_ms("east", "line-3"), t0 + 9000);
  EXPECT_EQ(this->store->newest_inspection_ms("pelm", "line-4"), std::nullopt);
}

TYPED_TEST(PlantStoreTest, TheFiltersTakeWhatTheyTakeInAStationsHistoryOldestFirst) {
  const std::int64_t t0 = 1767225600000;
  // Odd numbers go to line-1 and even ones to line-2. The uids still begin with "line-3", as
  // sample_report writes them, so they tell nothing of the station here.
  const auto report = [&](int n, std::int64_t at, bool pass, const std::string& reference) {
    sparkplug::InspectionReport r = sample_report(n, t0 + at);
    r.pass = pass;
    r.reference = reference;
    return CollectedInspection{"pelm", n % 2 == 0 ? "line-2" : "line-1", false, r};
  };
  // Stored out of the order of their times, as stations that were offline
  // send theirs late.
  this->store->write({report(3, 3000, true, "bracket@2"), report(1, 1000, true, "bracket@1"),
                      report(2, 2000, false, "lid@1"), report(4, 4000, false, "bracket@2")},
                     {});
  const auto fail = station::Verdict::kFail, pass = station::Verdict::kPass;
  const std::nullopt_t any = std::nullopt;
  // The limits fall on stored times on purpose: from 2000 on takes report 2 itself, while up to
  // 3000 leaves report 3 out. In the combined case the time drops report 1, the name drops report
  // 2 and the verdict drops report 4, which leaves report 3.
  const std::vector<std::pair<station::HistoryFilter, std::vector<std::string>>> cases = {
      {filter(any, any, any, any), {"line-3-1", "line-3-2", "line-3-3", "line-3-4"}},
      {filter(t0 + 2000, any, any, any), {"line-3-2", "line-3-3", "line-3-4"}},
      {filter(any, t0 + 3000, any, any), {"line-3-1", "line-3-2"}},
      {filter(any, any, "bracket", any), {"line-3-1", "line-3-3", "line-3-4"}},
      {filter(any, any, any, fail), {"line-3-2", "line-3-4"}},
      {filter(t0 + 1500, any, "bracket", pass), {"line-3-3"}},
      {filter(any, any, "bracket@2", any), {}},  // a name, never a version
  };
  for (const auto& [taking, expected] : cases) EXPECT_EQ(this->uids(taking), expected);
}

// Every write builds on the state the one before it left, so the steps cannot be reordered. The
// bdSeq of the last birth decides which deaths count.
TYPED_TEST(PlantStoreTest, BirthsAndDeathsKeepTheTableOfStations) {
  // The birth sets the pad offline, the pad's own birth brings it up, and the data message only
  // moves the last sighting to 1500.
  this->store->write({}, {this->event(Kind::kBorn, 1000, 4), this->event(Kind::kPadBorn, 1001),
                          this->event(Kind::kData, 1500)});
  auto rows = this->store->stations();
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_TRUE(rows[0].online);
  EXPECT_TRUE(rows[0].pad_online);
  EXPECT_EQ(rows[0].last_seen_utc_ms, 1500);
  EXPECT_EQ(rows[0].reference, "bracket@3");

  // The death of an older session, delivered late, leaves the station up.
  this->store->write({}, {this->event(Kind::kDied, 2000, 3)});
  // The death carries 3 but the last birth carried 4, so the UPDATE matches no row.
  EXPECT_TRUE(this->store->stations()[0].online);
  // Data that came late says nothing of a later sighting.
  this->store->write({}, {this->event(Kind::kPadDied, 2500), this->event(Kind::kData, 2400)});
  rows = this->store->stations();
  EXPECT_FALSE(rows[0].pad_online);
  // The later of 2500 and 2400 is kept, though the data was written last.
  EXPECT_EQ(rows[0].last_seen_utc_ms, 2500);
  // 4 is the bdSeq of the birth at 1000, so this death belongs to the session that is up.
  this->store->write({}, {this->event(Kind::kDied, 3000, 4)});
  rows = this->store->stations();
  EXPECT_FALSE(rows[0].online);
  EXPECT_EQ(rows[0].last_seen_utc_ms, 3000);
  // A station that died without a bdSeq is taken at its word.
  this->store->write({}, {this->event(Kind::kBorn, 4000, 5), this->event(Kind::kDied, 4100)});
  EXPECT_FALSE(this->store->stations()[0].online);
}

TYPED_TEST(PlantStoreTest, ADatabaseOfANewerSchemaIsRefusedByName) {
  // Closed first, so that the version changes with no store open and the next open must read it
  // anew.
  this->store.reset();
  // Far above the number of schema steps, so the test still holds when steps are added.
  this->kind.execute("UPDATE plant_schema SET version = 99");
  try {
    this->kind.open();
    // Reached only when open returns without raising.
    ADD_FAILURE() << "a newer schema was taken";
  } catch (const Error& e) {
    // Both parts matter to the reader of the message: the reason, and which database it is about.
    EXPECT_NE(e.message().find("newer than this pelm's"), std::string::npos) << e.message();
    EXPECT_NE(e.message().find(this->kind.db()), std::string::npos) << e.message();
  }
}

}  // namespace
}  // namespace pelm::plant
