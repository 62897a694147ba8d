#include "history_pg/pg_plant_store.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "fakes/inspection_reports.h"
#include "support/postgres_server.h"

namespace pelm {
namespace {

using plant::StationEvent;
using Kind = StationEvent::Kind;

class PgPlantStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.start()) GTEST_SKIP() << "no PostgreSQL server here: " << server.problem();
  }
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
  testing::PostgresServer server;
};

TEST_F(PgPlantStoreTest, AnInspectionDeliveredTwiceIsStoredOnce) {
  PgPlantStore store(server.url());
  const plant::CollectedInspection first{"pelm", "line-3", false, sample_report(1)};
  const plant::CollectedInspection second{"pelm", "line-3", true, sample_report(2)};
  EXPECT_EQ(store.write({first, second}, {}), 2U);
  EXPECT_EQ(store.write({second, first}, {}), 0U);
  const PgRows rows = store.inspection_rows();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0][1], "line-3-1");
  EXPECT_EQ(rows[0][3], "f");
  EXPECT_EQ(rows[1][3], "t");
  // A second store on the same database finds its schema in place.
  PgPlantStore again(server.url());
  EXPECT_EQ(again.inspection_rows().size(), 2U);
}

TEST_F(PgPlantStoreTest, TheRowKeepsTheFiguresAndTheRawFrameAsSent) {
  PgPlantStore store(server.url());
  sparkplug::InspectionReport r = sample_report(5);
  r.raw[0] = 0;
  r.raw[159] = 255;
  store.write({{"pelm", "line-3", false, r}}, {});
  PgConnection db(server.url());
  const PgRows rows = db.query(
      "SELECT reference_name, reference_version, verdict, reasons, contact_area, angle_degrees, "
      "encode(raw_frame, 'hex'), inspected_at FROM inspections",
      {});
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0][0], "bracket");
  EXPECT_EQ(rows[0][1], "3");
  EXPECT_EQ(rows[0][2], "fail");
  EXPECT_EQ(rows[0][3], r.reasons[0] + "\n" + r.reasons[1]);
  EXPECT_FLOAT_EQ(std::stof(rows[0][4]), 0.312F);
  EXPECT_FLOAT_EQ(std::stof(rows[0][5]), 7.2F);
  EXPECT_EQ(rows[0][6].substr(0, 4), "0006");
  EXPECT_EQ(rows[0][6].substr(318), "ff");
  EXPECT_EQ(rows[0][7], r.time_text);

  // The calibrated figures where the station had them, empty where not.
  store.write({{"pelm", "line-3", false, calibrated_report(6)}}, {});
  const PgRows force = db.query(
      "SELECT force_newtons, peak_kpa, centre_row, centre_col, coalesce(calibration, '-') FROM inspections ORDER BY id",
      {});
  ASSERT_EQ(force.size(), 2U);
  EXPECT_EQ(force[0], (std::vector<std::string>{"", "", "", "", "-"}));
  EXPECT_EQ(force[1], (std::vector<std::string>{"41.5", "96.25", "8.5", "4.75", "0123456789abcdef"}));
}

TEST_F(PgPlantStoreTest, BirthsAndDeathsKeepTheTableOfStations) {
  PgPlantStore store(server.url());
  store.write({}, {event(Kind::kBorn, 1000, 4), event(Kind::kPadBorn, 1001), event(Kind::kData, 1500)});
  auto rows = store.stations();
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_TRUE(rows[0].online);
  EXPECT_TRUE(rows[0].pad_online);
  EXPECT_EQ(rows[0].last_seen_utc_ms, 1500);
  EXPECT_EQ(rows[0].reference, "bracket@3");

  // The death of an older session, delivered late, leaves the station up.
  store.write({}, {event(Kind::kDied, 2000, 3)});
  EXPECT_TRUE(store.stations()[0].online);
  store.write({}, {event(Kind::kPadDied, 2500)});
  EXPECT_FALSE(store.stations()[0].pad_online);
  store.write({}, {event(Kind::kDied, 3000, 4)});
  rows = store.stations();
  EXPECT_FALSE(rows[0].online);
  EXPECT_EQ(rows[0].last_seen_utc_ms, 3000);
}

TEST(PgConnection, RefusesAPasswordInTheUrlAndNamesTheDatabaseThatIsNotThere) {
  for (const char* url : {"postgresql://pelm:secret@host/plant", "postgresql://host/plant?password=secret",
                          "mysql://host/plant"}) {
    try {
      check_postgres_url(url);
      ADD_FAILURE() << url;
    } catch (const Error& error) {
      EXPECT_EQ(error.message().find("secret"), std::string::npos) << error.message();
    }
  }
  testing::TempFolder empty("pelm-nopg");
  try {
    PgConnection db("postgresql:///plant?host=" + empty.path().string());
    ADD_FAILURE() << "connected to nothing";
  } catch (const Error& error) {
    EXPECT_NE(error.message().find("cannot connect to postgresql:///plant"), std::string::npos) << error.message();
  }
}

}  // namespace
}  // namespace pelm
