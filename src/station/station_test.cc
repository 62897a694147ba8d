/*
 * Runs a station against a fake history and a clock that steps by itself, and compares what
 * inspect() hands back with what the history received. The reference is built from parts pressing
 * 70 elements, so a frame of 70 passes and one of 40 fails. With these two kinds of part the tests
 * follow the stored records, force figures, counters and a failed store; the uid maker is tested
 * on its own at the end.
 */
#include "station/station.h"

#include <gtest/gtest.h>

#include "calibration/calibration_file.h"
#include "calibration/force_figures.h"
#include "common/error.h"
#include "fakes/fake_history_store.h"
#include <set>

namespace pelm::station {
namespace {

// Each reading is 250 ms after the one before, so the times depend only on how often the clock was
// read.
class StepClock : public WallClock {
 public:
  LocalTime local_now() override {
    now_ += std::chrono::milliseconds(250);
    return {now_, std::chrono::minutes(-300)};
  }

 private:
  std::chrono::sys_time<std::chrono::milliseconds> now_{std::chrono::milliseconds(1798000000000)};
};

// Presses elements 10 to 10 + cells - 1 at 20 counts and leaves the others at 0: 70 cells fill 10
// to 79.
RawFrame part_of(int cells) {
  RawFrame frame{};
  for (int i = 0; i < cells; ++i) frame[static_cast<std::size_t>(i + 10)] = 20;
  return frame;
}

// The order of the members matters: the reference is made through the store, and the station keeps
// references to store, clock and uid maker, so it is built last and destroyed first.
struct StationTest : ::testing::Test {
  testing::FakeHistoryStore store;
  StepClock clock;
  UidMaker uids{7};
  Reference reference = store.add_reference(build_reference("bracket", {part_of(70), part_of(70)}, {}, {}));
  Station station{store, clock, uids, reference, "line1"};
};

TEST_F(StationTest, EveryVerdictIsStoredBeforeItIsHandedBack) {
  const StationResult good = station.inspect(part_of(70));
  const StationResult thin = station.inspect(part_of(40), "serial-77");
  ASSERT_EQ(store.stored_inspections.size(), 2U);
  EXPECT_EQ(store.stored_inspections[0], good.inspection);
  EXPECT_EQ(store.stored_inspections[1], thin.inspection);
  EXPECT_EQ(good.inspection.part_id, "line1-1");  // none given: the station's sequence
  EXPECT_EQ(thin.inspection.part_id, "serial-77");
  EXPECT_EQ(thin.inspection.verdict, Verdict::kFail);
  EXPECT_EQ(thin.inspection.reasons, thin.decision.reasons);
  EXPECT_EQ(thin.inspection.frame, part_of(40));
  EXPECT_EQ(thin.inspection.reference, (ReferenceKey{"bracket", 1}));
  EXPECT_EQ(thin.inspection.time.offset, std::chrono::minutes(-300));
  EXPECT_TRUE(is_uid(good.inspection.uid));
  EXPECT_NE(good.inspection.uid, thin.inspection.uid);
}

TEST_F(StationTest, WithTheCalibrationEachPartKeepsItsForceFiguresAndTheCalibrationsId) {
  // Without a calibration the record has no force at all, which is not the same as a force of 0.
  EXPECT_EQ(station.inspect(part_of(70)).inspection.force, std::nullopt);
  Calibration calibration;  // every element read 20 counts at 10 kPa and 40 at 20 kPa
  calibration.levels = {{10, 5}, {20, 5}};
  for (ElementCounts& element : calibration.elements) element.counts = {20, 40};
  station.measure_force_with(calibration);
  const Inspection pressed = station.inspect(part_of(70)).inspection;
  const ForceFigures expected = force_figures(PressureMap(calibration).apply(part_of(70)));
  ASSERT_TRUE(pressed.force.has_value());
  EXPECT_EQ(pressed.force->total_force_n, expected.total_force_n);
  EXPECT_GT(pressed.force->total_force_n, 0.0F);
  EXPECT_EQ(pressed.force->peak_kpa, 10.0F);  // 20 counts
  EXPECT_EQ(pressed.force->centre_row, expected.centre->row);
  EXPECT_EQ(pressed.force->centre_col, expected.centre->col);
  EXPECT_EQ(pressed.force->calibration, calibration_id(calibration));
  EXPECT_EQ(store.stored_inspections.back(), pressed);
  // Nothing on the pad: no force, and so no centre of it.
  const Inspection empty = station.inspect(RawFrame{}).inspection;
  ASSERT_TRUE(empty.force.has_value());
  EXPECT_EQ(empty.force->total_force_n, 0.0F);
  EXPECT_EQ(empty.force->centre_row, std::nullopt);
}

TEST_F(StationTest, CountsTheRunAndKeepsTheLastTenNewestFirst) {
  // i = 0, 3, 6 and 9 give thin parts, so 4 fail and 8 pass. The ids run from 1, so the ten kept
  // are 12 down to 3.
  for (int i = 0; i < 12; ++i) station.inspect(part_of(i % 3 == 0 ? 40 : 70));
  EXPECT_EQ(station.counters().parts, 12);
  EXPECT_EQ(station.counters().passes, 8);
  EXPECT_EQ(station.counters().fails(), 4);
  EXPECT_DOUBLE_EQ(station.counters().yield(), 8.0 / 12.0);
  ASSERT_EQ(station.recent().size(), Station::kRecentKept);
  EXPECT_EQ(station.recent().front().id, 12);
  EXPECT_EQ(station.recent().back().id, 3);
}

TEST_F(StationTest, AVerdictTheHistoryCouldNotStoreDoesNotCount) {
  // Only the next store fails, so the second inspect() is counted and shows that the station goes
  // on after an Error.
  store.fail_next = true;
  EXPECT_THROW(station.inspect(part_of(70)), Error);
  EXPECT_EQ(station.counters().parts, 0);
  EXPECT_TRUE(station.recent().empty());
  EXPECT_TRUE(store.stored_inspections.empty());
  station.inspect(part_of(70));
  EXPECT_EQ(station.counters().parts, 1);
}

TEST(Uid, LooksLikeARandomUuidAndDoesNotRepeat) {
  UidMaker uids;
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string uid = uids.next();
    ASSERT_TRUE(is_uid(uid)) << uid;
    // Index 14 is the version digit and 19 the variant digit, both counted with the dashes before
    // them.
    EXPECT_EQ(uid[14], '4');
    EXPECT_NE(std::string("89ab").find(uid[19]), std::string::npos) << uid;
    seen.insert(uid);
  }
  EXPECT_EQ(seen.size(), 1000U);
  EXPECT_EQ(UidMaker(3).next(), UidMaker(3).next());
}

}  // namespace
}  // namespace pelm::station
