// A station's pelm inspect --mqtt on a real mosquitto, with the broker
// stopped under it and started again, and pelm collect on a real
// PostgreSQL taking what it publishes.

#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <set>

#include "calibration/calibration_file.h"
#include "history/sqlite_history_store.h"
#include "history/sqlite_outbox.h"
#include "history_pg/pg_plant_store.h"
#include "sparkplug/inspection_metrics.h"
#include "support/broker_watcher.h"
#include "support/mosquitto_broker.h"
#include "support/postgres_server.h"
#include "support/program_run.h"
#include "support/station_folder.h"
#include "support/tls_files.h"

namespace pelm {
namespace {

using sparkplug::MessageType;
using testing::BrokerWatcher;
using testing::MosquittoBroker;
using testing::ProgramRun;

// GoogleTest builds a new fixture for each test, and all pelm runs within one test work in the
// same folder_. They therefore share one pelm.db, which is how an inspection left waiting by one
// run can be counted or sent by a later one.
class StationPlant : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.prepare()); }
  // Runs one inspection to its end. The tests read the exit status as the verdict, 0 for a part
  // that passes and 1 for one that fails, while err carries what the station says about the
  // broker.
  ProgramRun inspect(const std::string& url, const std::string& file, const std::string& part) const {
    return folder_.pelm(
        {"inspect", "--reference", "bracket", "--mqtt", url, "--station", "line-9", "--part-id", part, file});
  }
  std::string db() const { return folder_.file("pelm.db"); }

  testing::StationFolder folder_{"pelm-station-plant"};
};

TEST_F(StationPlant, InspectionsGoOutAsStoredAndThoseMadeWhileTheBrokerWasAwayFollowInOrderMarkedHistorical) {
  // PostgreSQL is optional here. Whether it started is kept in with_db, so the MQTT half of the
  // test runs either way and only the checks on the collector's rows are skipped at the end.
  testing::PostgresServer plant_db;
  const bool with_db = plant_db.start();
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start()) << broker.log();
  // The watcher has to be listening before the first inspection, because the births and messages
  // counted below are published while each short run lasts.
  BrokerWatcher watcher(broker.url(), "pelm");
  ASSERT_TRUE(watcher.start());
  // Stays null without a database. The uses further down come after the skip, so they never reach
  // a null pointer.
  std::unique_ptr<testing::ServerProcess> collector;
  if (with_db) {
    collector = std::make_unique<testing::ServerProcess>(std::vector<std::string>{
        std::string(PELM_BINARY_DIR) + "/pelm", "collect", "--mqtt", broker.url(), "--db", plant_db.url()});
    // Waiting for this line keeps the first inspection from being published before the collector
    // has subscribed, which could leave the plant with fewer than six rows.
    ASSERT_TRUE(collector->wait_for("collecting spBv1.0/pelm/# from")) << collector->log();
  }

  ProgramRun run = inspect(broker.url(), "good-1.dat", "A1");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  run = inspect(broker.url(), "small.dat", "A2");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "");
  // The end of a run does not mean that the watcher has its message yet, so the test waits for the
  // count instead of reading it once.
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return testing::inspections_sent(watcher).size() == 2; }));
  EXPECT_EQ(watcher.of_type(MessageType::kNBirth).size(), 2U);  // one per run
  EXPECT_EQ(watcher.of_type(MessageType::kDBirth).size(), 2U);
  {
    // The enclosing block destroys this store before the next pelm run works on the same database
    // file.
    history::SqliteHistoryStore store(db());
    for (const auto& m : testing::inspections_sent(watcher)) {
      EXPECT_EQ(m.topic.edge_node, "line-9");
      EXPECT_FALSE(sparkplug::is_historical(m.payload.metrics));
      const sparkplug::InspectionReport sent = sparkplug::inspection_of(m.payload.metrics);
      // The lookup uses the uid taken from the message, so the comparison below is between one
      // published inspection and its own row in the history.
      const auto stored = store.inspection_by_uid(sent.uid);
      ASSERT_TRUE(stored.has_value()) << sent.uid;
      EXPECT_EQ(sent, history::report_of(*stored));  // figures, reasons and the raw frame as stored
    }
    EXPECT_EQ(store.count_waiting_for_plant(), 0U);
  }

  broker.stop();
  // The three runs use good-2, small, good-2 and exit with 0, 1, 0: the missing broker does not
  // change the verdict. The count grows 1, 2, 3 because each run adds to the same history, and
  // only the first takes the singular "inspection waits".
  for (int n = 1; n <= 3; ++n) {
    run = inspect(broker.url(), n == 2 ? "small.dat" : "good-2.dat", "B" + std::to_string(n));
    EXPECT_EQ(run.status, n == 2 ? 1 : 0) << run.err;
    EXPECT_NE(run.err.find("offline: " + std::to_string(n) + (n == 1 ? " inspection waits" : " inspections wait")),
              std::string::npos)
        << run.err;
    // The notice belongs on standard error alone, so that the printed result stays the same for
    // whoever reads standard output.
    EXPECT_EQ(run.out.find("offline"), std::string::npos) << run.out;
  }

  // Starting the broker sends nothing by itself, since no inspect process is left running; the
  // next run, C1, has to deliver B1 to B3 as well as its own part. The watcher and the collector
  // were given the URL only once, so the broker must come back at the same address.
  ASSERT_TRUE(broker.start()) << broker.log();
  run = inspect(broker.url(), "good-3.dat", "C1");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // QoS 1 delivers at least once: a message whose acknowledgement was lost
  // in the broker's restart comes again, and the collector takes it once by
  // its id. Each inspection's first delivery is what is checked here.
  std::vector<std::string> parts;
  std::vector<bool> historical;
  // Rebuilds both lists from all messages so far, so it can be called repeatedly. Part ids serve
  // as the key because the six are distinct: A1, A2, B1, B1, B2 gives four entries, and the second
  // B1 is dropped together with its flag, keeping the lists index for index.
  const auto first_deliveries = [&] {
    parts.clear();
    historical.clear();
    for (const auto& m : testing::inspections_sent(watcher)) {
      const std::string part = sparkplug::inspection_of(m.payload.metrics).part_id;
      if (std::find(parts.begin(), parts.end(), part) != parts.end()) continue;
      parts.push_back(part);
      historical.push_back(sparkplug::is_historical(m.payload.metrics));
    }
    return parts.size();
  };
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return first_deliveries() >= 6; }));
  first_deliveries();
  EXPECT_EQ(parts, (std::vector<std::string>{"A1", "A2", "B1", "B2", "B3", "C1"}));
  // C1 goes out after the backlog but was made with the broker present, so it is not historical;
  // only the three B parts are.
  EXPECT_EQ(historical, (std::vector<bool>{false, false, true, true, true, false}));
  EXPECT_EQ(history::SqliteHistoryStore(db()).count_waiting_for_plant(), 0U);

  if (!with_db) GTEST_SKIP() << "no PostgreSQL server here for the collector: " << plant_db.problem();
  PgPlantStore store(plant_db.url());
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  PgRows rows = store.inspection_rows();
  // The collector writes in its own time, so the rows are read again every 50 ms. If the 60
  // seconds run out, the loop just ends and the size check below fails with the collector's log.
  while (rows.size() < 6 && std::chrono::steady_clock::now() < guard) {
    ::poll(nullptr, 0, 50);
    rows = store.inspection_rows();
  }
  ASSERT_EQ(rows.size(), 6U) << collector->log();
  std::set<std::string> uids;
  std::vector<std::string> stored_parts;
  // Columns are taken by position, 1 for the uid and 2 for the part id, so a change in the order
  // of columns in inspection_rows() must be followed here.
  for (const auto& row : rows) {
    uids.insert(row[1]);
    stored_parts.push_back(row[2]);
  }
  // Six distinct uids in six rows show that a repeated delivery did not become a second row.
  EXPECT_EQ(uids.size(), 6U);
  EXPECT_EQ(stored_parts, parts);
  EXPECT_EQ(collector->stop(SIGTERM), 0) << collector->log();
}

// A station with the pad's calibration: the part's force figures are
// printed, kept in its history and published with the inspection, and the
// station's birth names the calibration.
TEST_F(StationPlant, ACalibratedStationPublishesEachPartsForceAndIsBornWithItsCalibration) {
  Calibration calibration;  // every element read 20 counts at 10 kPa and 40 at 20 kPa
  calibration.pad_name = "bench";
  calibration.date = "2026-12-22T14:03:07.123+01:00";
  calibration.software_version = "1.0.0";
  calibration.levels = {{10, 5}, {20, 5}};
  // The counts stand in the order of calibration.levels: 20 belongs to the level of 10 and 40 to
  // that of 20.
  for (ElementCounts& element : calibration.elements) element.counts = {20, 40};
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // pelm reads it.
  std::ofstream(folder_.file("pad.json"), std::ios::binary) << calibration_json(calibration);
  std::ofstream(folder_.file("broken.json"), std::ios::binary) << "{\"format\": \"pelm calibration 1\"";
  const std::string id = calibration_id(calibration);

  const ProgramRun broken = folder_.pelm({"inspect", "--reference", "bracket", "--calibration", "broken.json", "good-1.dat"});
  // Status 3 keeps an unreadable calibration apart from both verdicts, 0 and 1.
  EXPECT_EQ(broken.status, 3) << broken.err;
  EXPECT_NE(broken.err.find("broken.json"), std::string::npos) << broken.err;

  MosquittoBroker broker;
  ASSERT_TRUE(broker.start()) << broker.log();
  BrokerWatcher watcher(broker.url(), "pelm");
  ASSERT_TRUE(watcher.start());
  const ProgramRun run = folder_.pelm({"inspect", "--reference", "bracket", "--mqtt", broker.url(), "--station",
                                       "line-9", "--calibration", "pad.json", "--part-id", "F1", "good-1.dat"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("force "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("(calibration " + id + ")"), std::string::npos) << run.out;
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return testing::inspections_sent(watcher).size() == 1; }));
  const sparkplug::InspectionReport sent = sparkplug::inspection_of(testing::inspections_sent(watcher)[0].payload.metrics);
  ASSERT_TRUE(sent.force_n.has_value());
  EXPECT_GT(*sent.force_n, 0.0F);
  EXPECT_EQ(sent.calibration, id);
  const auto stored = history::SqliteHistoryStore(db()).inspection_by_uid(sent.uid);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(history::report_of(*stored), sent);
  const auto births = watcher.of_type(MessageType::kNBirth);
  ASSERT_EQ(births.size(), 1U);
  const auto& metrics = births[0].payload.metrics;
  const auto named = std::find_if(metrics.begin(), metrics.end(),
                                  [](const sparkplug::Metric& m) { return m.name == "Properties/Calibration"; });
  // This must stop the test when the metric is absent, because the next line dereferences the
  // iterator.
  ASSERT_NE(named, metrics.end());
  EXPECT_EQ(std::get<std::string>(named->value), id);

  const ProgramRun json = folder_.pelm({"inspect", "--reference", "bracket", "--calibration", "pad.json", "--json", "good-2.dat"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"calibration\": \"" + id + "\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"centre_of_force_element\": ["), std::string::npos) << json.out;
}

// A plant's broker over TLS takes a station that shows a certificate its
// authority signed, and refuses one without, or one that trusts another
// authority; the station says why and keeps the inspection for later.
TEST_F(StationPlant, OverTlsTheBrokerTakesTheStationWithItsCertificateAndRefusesOthers) {
  const testing::TlsFiles tls = testing::make_tls_files(folder_.file("tls"));
  const testing::TlsFiles stranger = testing::make_tls_files(folder_.file("stranger"));
  MosquittoBroker broker;
  // Set before start(). The station connects to tls_port() while the watcher uses broker.url(), so
  // the watcher needs no certificates to see what arrives over TLS.
  broker.listen_with_tls(tls);
  ASSERT_TRUE(broker.start()) << broker.log();
  BrokerWatcher watcher(broker.url(), "pelm");
  ASSERT_TRUE(watcher.start());
  const std::string url = "mqtts://127.0.0.1:" + std::to_string(broker.tls_port());
  const auto inspect_over_tls = [&](const std::string& part, const std::vector<std::string>& certificates) {
    std::vector<std::string> args{"inspect", "--reference", "bracket", "--mqtt", url, "--station", "line-9",
                                  "--part-id", part, "good-1.dat"};
    args.insert(args.end(), certificates.begin(), certificates.end());
    return folder_.pelm(args);
  };

  ProgramRun run = inspect_over_tls("T1", {"--mqtt-ca", tls.ca, "--mqtt-cert", tls.client_cert, "--mqtt-key", tls.client_key});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return testing::inspections_sent(watcher).size() == 1; }));
  EXPECT_EQ(sparkplug::inspection_of(testing::inspections_sent(watcher)[0].payload.metrics).part_id, "T1");

  // Each case changes one thing from the accepted run. In the first two the broker has cause to
  // refuse the station; in the third the station's own certificate is good, but it cannot verify
  // the broker's.
  const struct {
    const char* what;
    std::vector<std::string> certificates;
  } refused[] = {
      {"no certificate of its own", {"--mqtt-ca", tls.ca}},
      {"one another authority signed",
       {"--mqtt-ca", tls.ca, "--mqtt-cert", stranger.client_cert, "--mqtt-key", stranger.client_key}},
      {"trust in another authority",
       {"--mqtt-ca", stranger.ca, "--mqtt-cert", tls.client_cert, "--mqtt-key", tls.client_key}},
  };
  // T1 was delivered, so the count starts from 0 and reaches 3. The cases share the part id R and
  // still count separately.
  std::size_t waiting = 0;
  for (const auto& c : refused) {
    run = inspect_over_tls("R", c.certificates);
    EXPECT_EQ(run.status, 0) << c.what << ": the verdict stands\n" << run.err;  // the part passed
    ++waiting;
    const std::string said = "offline: " + std::to_string(waiting) + (waiting == 1 ? " inspection waits (" : " inspections wait (");
    EXPECT_NE(run.err.find(said), std::string::npos) << c.what << "\n" << run.err;
  }
  // Still only T1: none of the three refused runs got an inspection through, and the history below
  // holds all three as waiting.
  EXPECT_EQ(testing::inspections_sent(watcher).size(), 1U);
  EXPECT_EQ(history::SqliteHistoryStore(db()).count_waiting_for_plant(), waiting);
}

}  // namespace
}  // namespace pelm
