// The history as both stores keep it: the SQLite file and the test double
// must answer alike, so tests that use the double tell the truth.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <filesystem>
#include <memory>

#include "common/error.h"
#include "fakes/fake_history_store.h"
#include "history/sqlite_history_store.h"
#include "support/temp_folder.h"

namespace pelm::station {
namespace {

// A moment in UTC milliseconds with its offset from UTC in minutes. The offset does not move the
// moment, it only has to come back beside it.
LocalTime at(std::int64_t ms, int offset_minutes = 60) {
  return {std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms)),
          std::chrono::minutes(offset_minutes)};
}

// Fills the first `cells` cells and leaves the others zero. The count is not checked, so it must
// not exceed the size of a frame.
RawFrame part_of(int cells, std::uint8_t value = 20) {
  RawFrame frame{};
  for (int i = 0; i < cells; ++i) frame[static_cast<std::size_t>(i)] = value;
  return frame;
}

// The version is left for the store to give. A different tolerance makes two references of one
// name unequal, so a test can tell which version came back.
Reference sample_reference(const std::string& name, float tolerance = 5.0F) {
  Limits limits;
  limits.area_tolerance_percent = tolerance;
  return build_reference(name, {part_of(70), part_of(72, 9)}, limits, at(1798000000000));
}

// Leaves id and part_id unset, since the store gives them. The offset of -240 minutes puts a zone
// west of UTC through the stored time.
Inspection sample_inspection(const std::string& uid, const Reference& reference, std::int64_t ms, Verdict verdict,
                             float area = 0.35F) {
  Inspection inspection;
  inspection.uid = uid;
  inspection.time = at(ms, -240);
  inspection.station = "line1";
  inspection.reference = reference.key();
  inspection.software_version = "1.0.0";
  inspection.verdict = verdict;
  // Two reasons with signs outside ASCII: the list must come back split at the same place and with
  // its UTF-8 intact.
  if (verdict == Verdict::kFail) inspection.reasons = {"edge angle 7.2\u00b0, limit \u00b13\u00b0", "second reason"};
  inspection.figures = {area, -5.7106F, 0.0355F};
  inspection.outside_elements = 3;
  inspection.frame = part_of(50, 7);
  // A high value far behind the filled cells, with zeros between: a frame cut short, ended at its
  // first zero or read as signed bytes would no longer compare equal.
  inspection.frame[159] = 255;
  return inspection;
}

// The folder is declared before the store, so it exists when the file is opened, and the store is
// closed before the folder object goes.
class SqliteStore {
 public:
  HistoryStore& store() { return store_; }

 private:
  testing::TempFolder folder_{"pelm-history"};
  history::SqliteHistoryStore store_{folder_.file("pelm.db")};
};

// Has the same store() as SqliteStore, which is all the fixture asks of a Kind.
class FakeStore {
 public:
  HistoryStore& store() { return store_; }

 private:
  testing::FakeHistoryStore store_;
};

// GoogleTest builds a new fixture for each test, so each starts with a store of its own. The
// reference points into `kind`, which must therefore stay declared first.
template <class Kind>
class HistoryStoreTest : public ::testing::Test {
 protected:
  Kind kind;
  HistoryStore& store = kind.store();
};

using Kinds = ::testing::Types<SqliteStore, FakeStore>;
// Each TYPED_TEST below runs once per Kind, so an expectation holds only if both stores meet it.
TYPED_TEST_SUITE(HistoryStoreTest, Kinds);

// Versions count separately for each name: the second bracket gets 2, while the first arm starts
// again at 1.
TYPED_TEST(HistoryStoreTest, ReferencesAreVersionedAndComeBackAsStored) {
  HistoryStore& history = this->store;
  const Reference first = history.add_reference(sample_reference("bracket"));
  const Reference second = history.add_reference(sample_reference("bracket", 7.5F));
  const Reference other = history.add_reference(sample_reference("arm"));
  EXPECT_EQ(first.version, 1);
  EXPECT_EQ(second.version, 2);
  EXPECT_EQ(other.version, 1);
  EXPECT_EQ(history.reference({"bracket", 1}), first);
  // Version 0 asks for the newest of the name, here 2; a version or a name that is not there gives
  // no value instead of an error.
  EXPECT_EQ(history.reference({"bracket", 0}), second);
  EXPECT_EQ(history.reference({"bracket", 3}), std::nullopt);
  EXPECT_EQ(history.reference({"nothing", 0}), std::nullopt);
  // The list is ordered by name and then version, so arm comes first although it was stored last.
  EXPECT_EQ(history.references(), (std::vector<Reference>{other, first, second}));
}

TYPED_TEST(HistoryStoreTest, InspectionsComeBackWholeAndAUidIsStoredOnce) {
  HistoryStore& history = this->store;
  const Reference reference = history.add_reference(sample_reference("bracket"));
  Inspection given = sample_inspection("uid-1", reference, 1798000001000, Verdict::kFail);
  const Inspection stored = history.add_inspection(given);
  EXPECT_GT(stored.id, 0);
  // No part id was given, so the store makes one from the station and that station's first number.
  EXPECT_EQ(stored.part_id, "line1-1");
  // The id and the part id are the two fields the store fills in. With them copied over, the
  // comparison covers all the others at once.
  given.id = stored.id;
  given.part_id = stored.part_id;
  EXPECT_EQ(stored, given);
  EXPECT_EQ(history.inspection(stored.id), stored);
  EXPECT_EQ(history.inspection_by_uid("uid-1"), stored);
  EXPECT_EQ(history.inspection(stored.id + 1), std::nullopt);
  // Delivered again, even changed: the first one stands.
  Inspection again = sample_inspection("uid-1", reference, 1798000009000, Verdict::kPass);
  EXPECT_EQ(history.add_inspection(again), stored);
  int count = 0;
  history.for_each_inspection({}, [&](const Inspection&) { ++count; });
  EXPECT_EQ(count, 1);

  // Calibrated figures come back as given: with a centre, and without one
  // (no force at all).
  for (const bool with_centre : {true, false}) {
    Inspection calibrated = sample_inspection(with_centre ? "uid-2" : "uid-3", reference, 1798000002000, Verdict::kPass);
    // Without a centre the total force and the peak are 0, and that must still come back as a
    // force reading, not as none.
    station::PartForce force{with_centre ? 12.5F : 0.0F, with_centre ? 31.25F : 0.0F, {}, {}, "0123456789abcdef"};
    if (with_centre) force.centre_row = 8.5F, force.centre_col = 3.25F;
    calibrated.force = force;
    const Inspection kept = history.add_inspection(calibrated);
    EXPECT_EQ(history.inspection(kept.id).value().force, force);
  }
}

// A part id that is given is kept and uses up no number: after S-900 the next part of line1 is
// line1-2. The two stations count apart.
TYPED_TEST(HistoryStoreTest, PartIdsAreGivenOrASequencePerStation) {
  HistoryStore& history = this->store;
  const Reference reference = history.add_reference(sample_reference("bracket"));
  std::vector<std::string> ids;
  for (const auto& [station, part] : std::vector<std::pair<std::string, std::string>>{
           {"line1", ""}, {"line2", ""}, {"line1", "S-900"}, {"line1", ""}, {"line2", ""}}) {
    Inspection inspection = sample_inspection("uid-" + std::to_string(ids.size()), reference, 1798000001000, Verdict::kPass);
    inspection.station = station;
    inspection.part_id = part;
    ids.push_back(history.add_inspection(inspection).part_id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"line1-1", "line2-1", "S-900", "line1-2", "line2-2"}));
}

TYPED_TEST(HistoryStoreTest, AnInspectionAgainstAReferenceNotStoredIsRefused) {
  const Reference reference = sample_reference("bracket");  // never stored
  Inspection inspection = sample_inspection("uid-1", reference, 1798000001000, Verdict::kPass);
  // Names a version as if it were stored, so the refusal must come from looking the reference up.
  inspection.reference.version = 1;
  EXPECT_THROW(this->store.add_inspection(inspection), Error);
}

TYPED_TEST(HistoryStoreTest, FiltersTakeTimeReferenceAndVerdictOldestFirst) {
  HistoryStore& history = this->store;
  const Reference bracket = history.add_reference(sample_reference("bracket"));
  const Reference bracket2 = history.add_reference(sample_reference("bracket", 9.0F));
  const Reference arm = history.add_reference(sample_reference("arm"));
  const std::int64_t t0 = 1798000000000;
  // Stored out of time order on purpose: a list is by time.
  history.add_inspection(sample_inspection("c", bracket2, t0 + 3000, Verdict::kFail));
  history.add_inspection(sample_inspection("a", bracket, t0 + 1000, Verdict::kPass));
  history.add_inspection(sample_inspection("b", arm, t0 + 2000, Verdict::kPass));
  history.add_inspection(sample_inspection("d", bracket, t0 + 4000, Verdict::kPass));
  const auto filter = [](std::optional<std::int64_t> since, std::optional<std::int64_t> until,
                         std::optional<std::string> name, std::optional<Verdict> verdict) {
    return HistoryFilter{since, until, std::move(name), verdict};
  };
  const auto none = std::nullopt;
  // The uids are joined in the order they are delivered, so one string checks both the choice and
  // the order. The start is included and the end is not: from t0 + 2000 to t0 + 4000 gives b and
  // c, without d. The name bracket takes both its versions, hence c among a, c and d.
  struct Case {
    HistoryFilter filter;
    std::string uids;
  } cases[] = {
      {{}, "abcd"},
      {filter(t0 + 2000, none, none, none), "bcd"},
      {filter(none, t0 + 3000, none, none), "ab"},
      {filter(t0 + 2000, t0 + 4000, none, none), "bc"},
      {filter(none, none, "bracket", none), "acd"},
      {filter(none, none, "nothing", none), ""},
      {filter(none, none, none, Verdict::kFail), "c"},
      {filter(t0 + 1500, none, "bracket", Verdict::kPass), "d"},
  };
  for (const Case& c : cases) {
    std::string uids;
    history.for_each_inspection(c.filter, [&](const Inspection& i) { uids += i.uid; });
    EXPECT_EQ(uids, c.uids) << ::testing::PrintToString(c.uids);
  }
}

TYPED_TEST(HistoryStoreTest, StatsPerReferenceVersion) {
  HistoryStore& history = this->store;
  const Reference bracket = history.add_reference(sample_reference("bracket"));
  const Reference bracket2 = history.add_reference(sample_reference("bracket", 9.0F));
  const std::int64_t t0 = 1798000000000;
  const float areas[] = {0.30F, 0.35F, 0.40F};
  for (int i = 0; i < 3; ++i) {
    history.add_inspection(sample_inspection("v1-" + std::to_string(i), bracket, t0 + i, i == 0 ? Verdict::kFail : Verdict::kPass, areas[i]));
  }
  history.add_inspection(sample_inspection("v2", bracket2, t0 + 10, Verdict::kFail, 0.2F));
  const std::vector<VersionStats> stats = history.stats({});
  ASSERT_EQ(stats.size(), 2U);
  EXPECT_EQ(stats[0].reference, (ReferenceKey{"bracket", 1}));
  EXPECT_EQ(stats[0].count, 3);
  EXPECT_EQ(stats[0].passes, 2);
  EXPECT_NEAR(stats[0].area.mean, 0.35, 1e-6);
  EXPECT_NEAR(stats[0].area.spread, 0.05, 1e-6);
  EXPECT_EQ(stats[1].reference, (ReferenceKey{"bracket", 2}));
  EXPECT_EQ(stats[1].count, 1);
  // One inspection has no spread to measure, and the answer must be 0, not a division by n - 1 =
  // 0.
  EXPECT_EQ(stats[1].area.spread, 0.0);
  // From t0 + 5 on, the failed v1-0 at t0 is out and only v2 is left. A version with nothing to
  // count is left out, not listed with zeros.
  EXPECT_TRUE(history.stats(HistoryFilter{t0 + 5, std::nullopt, std::nullopt, Verdict::kFail}).size() == 1);
}


// Works the figures out again from the single inspections and compares them with stats, for ranges
// that cut days in different places.
TYPED_TEST(HistoryStoreTest, StatsOverDaysAndPartsOfDaysAddUpAsTheInspectionsDo) {
  HistoryStore& history = this->store;
  const Reference bracket = history.add_reference(sample_reference("bracket"));
  const Reference arm = history.add_reference(sample_reference("arm"));
  constexpr std::int64_t kDay = 86400000, kHour = 3600000;
  const std::int64_t day0 = 20810 * kDay;  // a midnight, UTC
  std::vector<Inspection> all;
  for (int i = 0; i < 60; ++i) {  // every 100 minutes over four days
    // Every fourth goes to arm and every fifth fails. As 4 and 5 share no factor, both references
    // get passes and fails.
    const Reference& reference = i % 4 == 0 ? arm : bracket;
    const Verdict verdict = i % 5 == 0 ? Verdict::kFail : Verdict::kPass;
    all.push_back(history.add_inspection(
        sample_inspection("u" + std::to_string(i), reference, day0 + i * 100 * 60000, verdict, 0.3F + 0.001F * (i % 7))));
  }
  const auto none = std::nullopt;
  const HistoryFilter cases[] = {
      {},
      {day0 + 5 * kHour, day0 + 3 * kDay + 2 * kHour, none, none},  // part days at both ends
      {day0 + kDay, day0 + 3 * kDay, none, none},                   // whole days only
      {day0 + kDay + kHour, day0 + kDay + 20 * kHour, none, none},  // within one day
      {none, day0 + 2 * kDay + 7 * kHour, "bracket", none},
      {day0 + 30 * kHour, none, none, Verdict::kFail},
      {day0 + 30 * kHour, none, "arm", Verdict::kPass},
  };
  for (const HistoryFilter& filter : cases) {
    // The map sorts by name and then version, the order in which stats lists its results, so `k`
    // can walk along with it.
    std::map<std::pair<std::string, int>, std::vector<const Inspection*>> expected;
    history.for_each_inspection(filter, [&](const Inspection& i) {
      // Finds the inspection by its distance from the first id. This needs ids that rise by one
      // per insert, as they do in a store filled by this loop alone.
      expected[{i.reference.name, i.reference.version}].push_back(&all[static_cast<std::size_t>(i.id - all.front().id)]);
    });
    const std::vector<VersionStats> stats = history.stats(filter);
    ASSERT_EQ(stats.size(), expected.size());
    std::size_t k = 0;
    for (const auto& [key, members] : expected) {
      const VersionStats& s = stats[k++];
      EXPECT_EQ(s.reference, (ReferenceKey{key.first, key.second}));
      EXPECT_EQ(s.count, static_cast<std::int64_t>(members.size()));
      double sum = 0.0;
      std::int64_t passes = 0;
      for (const Inspection* i : members) {
        sum += i->figures.contact_area;
        passes += i->verdict == Verdict::kPass;
      }
      const double mean = sum / static_cast<double>(members.size());
      double squares = 0.0;
      for (const Inspection* i : members) squares += (i->figures.contact_area - mean) * (i->figures.contact_area - mean);
      EXPECT_EQ(s.passes, passes);
      EXPECT_NEAR(s.area.mean, mean, 1e-9);
      // The spread divides by n - 1, so it is compared from two inspections up. Its tolerance is
      // wider than the mean's because a spread taken from sums of squares loses digits in the
      // subtraction.
      if (members.size() > 1) {
        EXPECT_NEAR(s.area.spread, std::sqrt(squares / static_cast<double>(members.size() - 1)), 1e-7);
      }
    }
  }
}

}  // namespace
}  // namespace pelm::station
