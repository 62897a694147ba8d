// The plant end to end: stations' links on a real mosquitto, pelm collect
// as its own program on a real PostgreSQL, both restarted under them.

#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <map>

#include "fakes/inspection_reports.h"
#include "fakes/shared_outbox.h"
#include "history_pg/pg_plant_store.h"
#include "mqtt/mosquitto_client.h"
#include "plant/station_link.h"
#include "support/mosquitto_broker.h"
#include "support/postgres_server.h"
#include "support/program_run.h"

namespace pelm {
namespace {

using testing::MosquittoBroker;
using testing::PostgresServer;
using testing::ServerProcess;
using Status = sparkplug::EdgeNode::Status;
constexpr std::chrono::seconds kGuard{60};

struct Station {
  Station(const std::string& url, const std::string& station) : name(station) {
    plant::StationLink::Retry quick{std::chrono::milliseconds(50), std::chrono::milliseconds(200),
                                    std::chrono::milliseconds(200)};
    link = std::make_unique<plant::StationLink>(std::make_unique<MosquittoClient>(parse_broker_url(url)),
                                                outbox.opener(), sparkplug::NodeIdentity{"pelm", name, "pad"},
                                                sparkplug::NodeFacts{"1.0.0", "bracket@3", ""}, quick);
  }
  void inspect() {
    auto report = sample_report(++made, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
    report.uid = name + "-" + std::to_string(made);
    outbox.add(report);
    link->inspection_stored();
  }
  bool all_sent() {
    return link->wait_for_status([](const Status& s) { return s.online && s.waiting == 0; }, kGuard);
  }
  std::string name;
  SharedOutbox outbox;
  std::unique_ptr<plant::StationLink> link;
  int made = 0;
};

std::unique_ptr<ServerProcess> start_collector(const MosquittoBroker& broker, const PostgresServer& db) {
  auto collector = std::make_unique<ServerProcess>(std::vector<std::string>{
      std::string(PELM_BINARY_DIR) + "/pelm", "collect", "--mqtt", broker.url(), "--db", db.url()});
  EXPECT_TRUE(collector->wait_for("collecting spBv1.0/pelm/# from")) << collector->log();
  return collector;
}

// Looks at the database until it holds `count` inspections; between looks
// it waits a little in poll(), up to the guard.
PgRows rows_once_there(PgPlantStore& store, std::size_t count) {
  const auto guard = std::chrono::steady_clock::now() + kGuard;
  PgRows rows = store.inspection_rows();
  while (rows.size() < count && std::chrono::steady_clock::now() < guard) {
    ::poll(nullptr, 0, 50);
    rows = store.inspection_rows();
  }
  return rows;
}

TEST(PlantCollect, EveryInspectionArrivesOnceAcrossACollectorAndABrokerRestart) {
  PostgresServer db;
  if (!db.start()) GTEST_SKIP() << "no PostgreSQL server here: " << db.problem();
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start()) << broker.log();
  auto collector = start_collector(broker, db);

  Station one(broker.url(), "line-1"), two(broker.url(), "line-2");
  for (int i = 0; i < 5; ++i) {
    one.inspect();
    two.inspect();
  }
  ASSERT_TRUE(one.all_sent() && two.all_sent());

  // The broker keeps the collector's messages while it is away.
  EXPECT_EQ(collector->stop(SIGTERM), 0) << collector->log();
  for (int i = 0; i < 5; ++i) {
    one.inspect();
    two.inspect();
  }
  ASSERT_TRUE(one.all_sent() && two.all_sent());
  collector = start_collector(broker, db);

  // The stations keep theirs while the broker is away.
  broker.stop();
  ASSERT_TRUE(one.link->wait_for_status([](const Status& s) { return !s.online; }, kGuard));
  for (int i = 0; i < 3; ++i) {
    one.inspect();
    two.inspect();
  }
  ASSERT_TRUE(broker.start()) << broker.log();
  ASSERT_TRUE(one.all_sent() && two.all_sent());

  PgPlantStore store(db.url());
  const PgRows rows = rows_once_there(store, 26);
  std::map<std::string, std::vector<std::string>> parts;
  std::map<std::string, int> times_stored;
  for (const auto& row : rows) {
    parts[row[0]].push_back(row[2]);
    ++times_stored[row[1]];
  }
  std::vector<std::string> in_order;
  for (int n = 1; n <= 13; ++n) in_order.push_back("P" + std::to_string(n));
  EXPECT_EQ(parts["line-1"], in_order);
  EXPECT_EQ(parts["line-2"], in_order);
  for (const auto& [uid, times] : times_stored) EXPECT_EQ(times, 1) << uid;
  EXPECT_EQ(rows.size(), 26U) << collector->log();

  // A birth the collector missed while the broker was away it asks for
  // again, so the table shows both stations and their pads up.
  const auto both_up = [&] {
    const auto table = store.stations();
    return table.size() == 2 && table[0].online && table[0].pad_online && table[1].online && table[1].pad_online;
  };
  const auto guard = std::chrono::steady_clock::now() + kGuard;
  while (!both_up() && std::chrono::steady_clock::now() < guard) ::poll(nullptr, 0, 50);
  const auto listed = testing::run_program("pelm", {"stations", "--db", db.url()}, "/");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("pelm\tline-1\tonline\tup\t"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("pelm\tline-2\tonline\tup\t"), std::string::npos) << listed.out;
  EXPECT_EQ(collector->stop(SIGTERM), 0);
}

}  // namespace
}  // namespace pelm
