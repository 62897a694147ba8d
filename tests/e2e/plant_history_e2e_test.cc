// pelm collect on each of the plant's databases, fed by pelm inspect --mqtt
// through a real mosquitto: every inspection stored once, also one its
// station sends twice, none lost while the collector restarts; and pelm
// history and pelm stations reading what it keeps.

#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "history/sqlite_database.h"
#include "sparkplug/inspection_metrics.h"
#include "support/broker_watcher.h"
#include "support/mosquitto_broker.h"
#include "support/plant_databases.h"
#include "support/program_run.h"
#include "support/station_folder.h"

namespace pelm {
namespace {

using testing::ProgramRun;
using testing::ServerProcess;
constexpr std::chrono::seconds kGuard{60};

// How many times each part went out to the broker in an inspection.
std::map<std::string, int> parts_sent(const testing::BrokerWatcher& watcher) {
  std::map<std::string, int> sent;
  for (const auto& m : testing::inspections_sent(watcher)) ++sent[sparkplug::inspection_of(m.payload.metrics).part_id];
  return sent;
}

template <class Plant>
class PlantHistoryE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!plant_.available()) GTEST_SKIP() << plant_.problem();
    ASSERT_TRUE(broker_.start()) << broker_.log();
    ASSERT_TRUE(folder_.prepare());
  }
  ProgramRun pelm(const std::vector<std::string>& args) const { return folder_.pelm(args); }
  void inspect(const std::string& station, const std::string& file, const std::string& part, int verdict) const {
    const ProgramRun run = pelm({"inspect", "--reference", "bracket", "--mqtt", broker_.url(), "--station", station,
                                 "--part-id", part, file});
    EXPECT_EQ(run.status, verdict) << run.err;
    EXPECT_EQ(run.err, "") << part;  // the broker took it
  }
  std::unique_ptr<ServerProcess> start_collector() {
    auto collector = std::make_unique<ServerProcess>(std::vector<std::string>{
        std::string(PELM_BINARY_DIR) + "/pelm", "collect", "--mqtt", broker_.url(), "--db", plant_.db()});
    EXPECT_TRUE(collector->wait_for("collecting spBv1.0/pelm/# from")) << collector->log();
    return collector;
  }
  // The inspections the plant holds, oldest first, once it holds `count`:
  // between looks a little wait in poll(), up to the guard.
  std::vector<station::Inspection> stored(std::size_t count) {
    const std::unique_ptr<plant::PlantDatabase> store = plant_.open();
    std::vector<station::Inspection> found;
    const auto look = [&] {
      found = testing::inspections_in(*store);
      return found.size() >= count;
    };
    const auto guard = std::chrono::steady_clock::now() + kGuard;
    while (!look() && std::chrono::steady_clock::now() < guard) ::poll(nullptr, 0, 50);
    return found;
  }
  // What a station's link does when the broker's acknowledgement was lost:
  // the inspection waits again and goes out with the next.
  void send_again(const std::string& part) const {
    history::Database(folder_.file("pelm.db"))
        .execute("INSERT INTO plant_outbox (inspection_id) SELECT id FROM inspections WHERE part_id = '" + part + "'");
  }

  Plant plant_;
  testing::MosquittoBroker broker_;
  testing::StationFolder folder_{"pelm-plant-history"};
};

using Plants = ::testing::Types<testing::SqlitePlant, testing::PostgresPlant>;
TYPED_TEST_SUITE(PlantHistoryE2e, Plants);

TYPED_TEST(PlantHistoryE2e, EveryInspectionIsStoredOnceAcrossARestartAndListedWithItsStation) {
  testing::BrokerWatcher watcher(this->broker_.url(), "pelm");
  ASSERT_TRUE(watcher.start());
  auto collector = this->start_collector();
  this->inspect("line-1", "good-1.dat", "A1", 0);
  this->inspect("line-2", "small.dat", "B1", 1);
  ASSERT_EQ(this->stored(2).size(), 2U) << collector->log();

  this->send_again("A1");
  this->inspect("line-1", "good-2.dat", "A2", 0);
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return parts_sent(watcher)["A2"] >= 1; }));
  EXPECT_GE(parts_sent(watcher)["A1"], 2);  // delivered twice at least

  // The broker keeps the collector's messages while it is away.
  ASSERT_EQ(this->stored(3).size(), 3U) << collector->log();
  EXPECT_EQ(collector->stop(SIGTERM), 0) << collector->log();
  this->inspect("line-2", "good-3.dat", "B2", 0);
  collector = this->start_collector();

  const std::vector<station::Inspection> rows = this->stored(4);
  std::vector<std::string> parts;
  std::set<std::string> uids;
  for (const station::Inspection& i : rows) {
    parts.push_back(i.station + " " + i.part_id);
    uids.insert(i.uid);
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"line-1 A1", "line-2 B1", "line-1 A2", "line-2 B2"}));
  EXPECT_EQ(uids.size(), 4U);

  // pelm history reads it as a station's history, each with its station.
  ProgramRun listed = this->pelm({"history", "--db", this->plant_.db()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = listed.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(listed.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 5U) << listed.out;
  EXPECT_TRUE(lines[0].starts_with("id  time  station  part  reference  verdict")) << lines[0];
  EXPECT_NE(lines[2].find("  line-2  B1  bracket@1  fail  "), std::string::npos) << lines[2];
  EXPECT_NE(lines[4].find("  line-2  B2  bracket@1  pass  "), std::string::npos) << lines[4];

  listed = this->pelm({"history", "--db", this->plant_.db(), "--verdict", "fail", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("\"part_id\": \"B1\""), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\"station\": \"line-2\""), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("\"part_id\": \"A"), std::string::npos) << listed.out;
  listed = this->pelm({"history", "--db", this->plant_.db(), "--stats"});
  EXPECT_EQ(listed.status, 2) << listed.err;

  listed = this->pelm({"stations", "--db", this->plant_.db()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("pelm\tline-1\t"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("pelm\tline-2\t"), std::string::npos) << listed.out;
  EXPECT_EQ(collector->stop(SIGTERM), 0) << collector->log();
}

}  // namespace
}  // namespace pelm
