// The plant end to end: stations' links on a real mosquitto, pelm collect
// as its own program on a real PostgreSQL, both restarted under them.

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "fakes/inspection_reports.h"
#include "fakes/shared_outbox.h"
#include "common/error.h"
#include "fakes/fake_event_log.h"
#include "fakes/memory_plant_store.h"
#include "history_pg/pg_plant_store.h"
#include "mqtt/mosquitto_client.h"
#include "plant/collector_run.h"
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

// The plant's store in memory, shared by a test and a collector's thread,
// that can be made to fail its commits as a collector that ended between
// the broker's acknowledgement and its commit would.
class StoreThatCanFail : public plant::PlantStore {
 public:
  std::size_t write(const std::vector<plant::CollectedInspection>& inspections,
                    const std::vector<plant::StationEvent>& events) override {
    std::lock_guard lock(mutex_);
    if (failing_) {
      lost_ += inspections.size();
      throw Error(kDeviceIoError, "the collector ended before its commit");
    }
    const std::size_t added = memory_.write(inspections, events);
    changed_.notify_all();
    return added;
  }
  std::vector<plant::StationRow> stations() override {
    std::lock_guard lock(mutex_);
    return memory_.stations();
  }
  std::optional<std::int64_t> newest_inspection_ms(const std::string& group, const std::string& station) override {
    std::lock_guard lock(mutex_);
    return memory_.newest_inspection_ms(group, station);
  }
  void fail(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
  }
  std::size_t lost() {
    std::lock_guard lock(mutex_);
    return lost_;
  }
  // The part ids stored, in order, once `count` are there or the guard has passed.
  std::vector<std::string> parts_once(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kGuard, [&] { return memory_.stored.size() >= count; });
    std::vector<std::string> parts;
    for (const auto& i : memory_.stored) parts.push_back(i.report.part_id);
    return parts;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  MemoryPlantStore memory_;
  bool failing_ = false;
  std::size_t lost_ = 0;
};

// A collector run in a thread of the test, ended by its end descriptor or
// by a failed commit.
class CollectorThread {
 public:
  CollectorThread(const std::string& url, plant::PlantStore& store)
      : client_(parse_broker_url(url)), collector_("pelm", store, log_, [] { return std::int64_t{0}; }) {
    thread_ = std::thread([this, url] {
      try {
        plant::run_collector(client_, collector_, end_, url, [this](std::string_view line) {
          if (!line.starts_with("collecting ")) return;
          const std::lock_guard lock(mutex_);
          collecting_ = true;
          said_.notify_all();
        });
      } catch (const Error&) {
        // As a collector that ended: what it had taken and not committed is gone.
      }
    });
  }
  // Until the broker has the collector's subscription, at most the guard.
  bool wait_until_collecting() {
    std::unique_lock lock(mutex_);
    return said_.wait_for(lock, kGuard, [this] { return collecting_; });
  }
  ~CollectorThread() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t told = ::write(end_, &one, sizeof one);
    thread_.join();
    ::close(end_);
  }
  void join() { thread_.join(), thread_ = std::thread([] {}); }

 private:
  MosquittoClient client_;
  FakeEventLog log_;
  plant::Collector collector_;
  int end_ = ::eventfd(0, EFD_CLOEXEC);
  std::mutex mutex_;
  std::condition_variable said_;
  bool collecting_ = false;
  std::thread thread_;
};

TEST(PlantCollect, WhatACollectorTookButHadNotCommittedWhenItEndedComesAgainFromTheStation) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start()) << broker.log();
  StoreThatCanFail store;
  auto first = std::make_unique<CollectorThread>(broker.url(), store);
  ASSERT_TRUE(first->wait_until_collecting());
  Station one(broker.url(), "line-1");
  one.inspect();
  one.inspect();
  ASSERT_EQ(store.parts_once(2), (std::vector<std::string>{"P1", "P2"}));

  store.fail(true);
  for (int i = 0; i < 3; ++i) one.inspect();
  ASSERT_TRUE(one.all_sent());  // the broker has them all, and has handed them on
  first->join();                // ended at its failed commit
  ASSERT_GT(store.lost(), 0U);
  first.reset();

  store.fail(false);
  const CollectorThread second(broker.url(), store);
  EXPECT_EQ(store.parts_once(5), (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5"}));
}

}  // namespace
}  // namespace pelm
