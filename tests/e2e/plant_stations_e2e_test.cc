// Stations as the programs they are at a line (pelm-sensor, pelm inspect
// --count --mqtt) on a real mosquitto, pelm collect on a real PostgreSQL,
// and the broker stopped and started again while they inspect.

#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>

#include "history_pg/pg_plant_store.h"
#include "support/mosquitto_broker.h"
#include "support/plant_station.h"
#include "support/postgres_server.h"

namespace pelm {
namespace {

using testing::PlantStation;

constexpr int kStations = 3;
constexpr int kParts = 16;

testing::StationPrograms programs() {
  return {std::string(PELM_BINARY_DIR) + "/pelm", std::string(PELM_BINARY_DIR) + "/pelm-sensor"};
}

// Rows of the plant's database, polled until `enough` holds or a guard of
// 60 s has passed.
template <class Enough>
PgRows rows_when(PgPlantStore& plant, Enough enough) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  PgRows rows = plant.inspection_rows();
  while (!enough(rows) && std::chrono::steady_clock::now() < guard) {
    ::poll(nullptr, 0, 50);
    rows = plant.inspection_rows();
  }
  return rows;
}

bool each_station_has(const PgRows& rows, int at_least) {
  for (int i = 1; i <= kStations; ++i) {
    int n = 0;
    for (const auto& row : rows) n += row[0] == "line-" + std::to_string(i) ? 1 : 0;
    if (n < at_least) return false;
  }
  return true;
}

TEST(PlantStations, EveryInspectionOfStationsThatInspectOnWhileTheBrokerRestartsIsCollectedOnce) {
  testing::PostgresServer db;
  if (!db.start()) GTEST_SKIP() << "no PostgreSQL server here: " << db.problem();
  testing::MosquittoBroker broker;
  ASSERT_TRUE(broker.start()) << broker.log();
  testing::ServerProcess collector({programs().pelm, "collect", "--mqtt", broker.url(), "--db", db.url()});
  ASSERT_TRUE(collector.wait_for("collecting")) << collector.log();
  PgPlantStore plant(db.url());

  // At the line's pace (a part per reply on the line) the broker's restart
  // falls in the middle of every station's run.
  std::vector<std::unique_ptr<PlantStation>> stations;
  testing::TempFolder shared{"pelm-plant-reference"};
  const std::string reference = shared.file("bracket.json");
  for (int i = 1; i <= kStations; ++i) {
    stations.push_back(std::make_unique<PlantStation>(
        programs(), "line-" + std::to_string(i),
        std::vector<std::string>{"--line", "--defects", "0.3", "--seed", std::to_string(i)}));
    ASSERT_TRUE(stations.back()->started());
    const std::string problem = i == 1 ? stations.back()->make_reference(3, reference)
                                       : stations.back()->import_reference(reference);
    ASSERT_EQ(problem, "");
  }
  for (auto& s : stations) s->start_inspecting(broker.url(), kParts, 60);

  ASSERT_TRUE(each_station_has(rows_when(plant, [](const PgRows& r) { return each_station_has(r, 2); }), 2));
  broker.stop();
  // The stations go on inspecting while the broker is away; it is back
  // only once each has told its last verdict and waits for it to send the
  // rest.
  for (auto& s : stations) ASSERT_TRUE(s->wait_for_part(kParts)) << s->output();
  ASSERT_TRUE(broker.start()) << broker.log();

  for (auto& s : stations) {
    const int status = s->wait_for_end();
    EXPECT_TRUE(status == 0 || status == 1) << s->name() << " ended " << status << ":\n" << s->output();
    EXPECT_EQ(s->output().find("offline"), std::string::npos) << s->output();
  }
  const std::size_t total = kStations * kParts;
  rows_when(plant, [&](const PgRows& r) { return r.size() >= total; });
  const testing::PlantDelivery d = testing::delivery_of(stations, plant);
  EXPECT_EQ(d.stored, total);
  EXPECT_EQ(d.waiting, 0U);
  EXPECT_EQ(d.missing, 0U);
  EXPECT_EQ(d.unknown, 0U);
  EXPECT_EQ(d.rows, total) << collector.log();
  EXPECT_GE(d.historical, static_cast<std::size_t>(kStations * 2));  // those made while the broker was away
  EXPECT_EQ(collector.stop(SIGTERM), 0) << collector.log();
}

}  // namespace
}  // namespace pelm
