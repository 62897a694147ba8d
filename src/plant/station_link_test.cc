#include "plant/station_link.h"

#include <gtest/gtest.h>

#include <algorithm>


#include "fakes/inspection_reports.h"
#include "fakes/shared_outbox.h"
#include "mqtt/mosquitto_client.h"
#include "sparkplug/inspection_metrics.h"
#include "support/broker_watcher.h"
#include "support/mosquitto_broker.h"
#include "support/server_process.h"

namespace pelm::plant {
namespace {

using sparkplug::MessageType;
using testing::BrokerWatcher;
using testing::MosquittoBroker;
using Status = sparkplug::EdgeNode::Status;
constexpr std::chrono::seconds kGuard{30};

std::unique_ptr<StationLink> link_to(const std::string& url, SharedOutbox& outbox, std::string user = {},
                                     std::string password = {}) {
  BrokerAddress address = parse_broker_url(url);
  address.user = std::move(user);
  address.password = std::move(password);
  StationLink::Retry quick{std::chrono::milliseconds(50), std::chrono::milliseconds(200), std::chrono::milliseconds(200)};
  return std::make_unique<StationLink>(std::make_unique<MosquittoClient>(address), outbox.opener(),
                                       sparkplug::NodeIdentity{"pelm", "line-3", "pad"},
                                       sparkplug::NodeFacts{"1.0.0", "bracket@3", ""}, quick);
}

std::vector<sparkplug::InspectionReport> inspections(const BrokerWatcher& watcher) {
  std::vector<sparkplug::InspectionReport> out;
  for (const auto& m : watcher.of_type(MessageType::kDData)) {
    if (sparkplug::carries_inspection(m.payload.metrics)) out.push_back(sparkplug::inspection_of(m.payload.metrics));
  }
  return out;
}

// An inspection decided now, as a station makes one.
sparkplug::InspectionReport decided_now(int n) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return sample_report(n, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::size_t count_of(const BrokerWatcher& watcher, MessageType type) { return watcher.of_type(type).size(); }

TEST(StationLink, TheOfflineWordsSayWhatWaitsAndWhy) {
  const struct {
    Status status;
    LinkKeeps keeps;
    std::string words;
  } cases[] = {
      {{.online = true, .waiting = 0, .problem = "", .has_failed = true}, LinkKeeps::kInspections, ""},
      // The first attempt has had no answer and nothing waits: nothing is wrong yet.
      {{.online = false, .waiting = 0, .problem = "not connected yet", .has_failed = false}, LinkKeeps::kInspections, ""},
      {{.online = false, .waiting = 2, .problem = "not connected yet", .has_failed = false}, LinkKeeps::kInspections,
       "offline: 2 inspections wait (not connected yet)"},
      {{.online = false, .waiting = 0, .problem = "lost", .has_failed = true}, LinkKeeps::kInspections,
       "offline: 0 inspections wait (lost)"},
      {{.online = false, .waiting = 1, .problem = "lost", .has_failed = true}, LinkKeeps::kInspections,
       "offline: 1 inspection waits (lost)"},
      {{.online = true, .waiting = 3, .problem = "", .has_failed = true}, LinkKeeps::kInspections,
       "sending: 3 inspections wait"},
      {{.online = false, .waiting = 0, .problem = "lost", .has_failed = true}, LinkKeeps::kNothing,
       "offline: the frames are not sent (lost)"},
      {{.online = true, .waiting = 0, .problem = "", .has_failed = true}, LinkKeeps::kNothing, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(offline_message(c.status, c.keeps), c.words) << c.words;
}

TEST(StationLink, AStationShowsUpWithItsBirthsAndOneDataMessagePerInspection) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start()) << broker.log();
  BrokerWatcher watcher(broker.url(), "pelm");
  ASSERT_TRUE(watcher.start());
  SharedOutbox outbox;
  auto link = link_to(broker.url(), outbox);
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return s.online; }, kGuard)) << link->status().problem;
  const auto sent = decided_now(1);
  outbox.add(sent);
  link->inspection_stored();
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return inspections(watcher).size() == 1; }));
  EXPECT_EQ(inspections(watcher).at(0), sent);
  EXPECT_EQ(count_of(watcher, MessageType::kNBirth), 1U);
  EXPECT_EQ(count_of(watcher, MessageType::kDBirth), 1U);
  EXPECT_TRUE(link->wait_for_status([](const Status& s) { return s.waiting == 0; }, kGuard));

  link.reset();  // a goodbye: the death certificate comes all the same
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return count_of(watcher, MessageType::kNDeath) == 1; }));
}

TEST(StationLink, InspectionsMadeWhileTheBrokerIsAwayArriveLaterInOrderOnceEach) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start()) << broker.log();
  BrokerWatcher watcher(broker.url(), "pelm");
  ASSERT_TRUE(watcher.start());
  SharedOutbox outbox;
  auto link = link_to(broker.url(), outbox);
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return s.online; }, kGuard));
  outbox.add(decided_now(1));
  link->inspection_stored();
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return inspections(watcher).size() == 1; }));
  // Acknowledged before the broker goes: one still unacknowledged would be
  // sent again, as QoS 1 allows, and the collector would take it once by its uid.
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return s.waiting == 0; }, kGuard));

  broker.stop();
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return !s.online; }, kGuard));
  for (int n = 2; n <= 4; ++n) {
    outbox.add(decided_now(n));
    link->inspection_stored();
  }
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return s.waiting == 3; }, kGuard));
  EXPECT_NE(offline_message(link->status()).find("3 inspections wait"), std::string::npos)
      << offline_message(link->status());

  ASSERT_TRUE(broker.start()) << broker.log();
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return s.online && s.waiting == 0; }, kGuard));
  // QoS 1 delivers at least once: a message whose acknowledgement the broker
  // lost in its restart comes again, and the collector takes it once by its
  // id. What must hold is that each came, in order, and none was lost.
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return inspections(watcher).size() >= 4; }));
  std::vector<std::string> parts;
  std::vector<bool> historical;
  const auto data = watcher.of_type(MessageType::kDData);
  const auto reports = inspections(watcher);
  ASSERT_EQ(reports.size(), data.size());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (std::find(parts.begin(), parts.end(), reports[i].part_id) != parts.end()) continue;  // a redelivery
    parts.push_back(reports[i].part_id);
    historical.push_back(sparkplug::is_historical(data[i].payload.metrics));
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
  // The first went out live; the three that waited are marked historical.
  EXPECT_EQ(historical, (std::vector<bool>{false, true, true, true}));
}

TEST(StationLink, ARefusedLoginIsSaidPlainlyAndTheStationGoesOnOffline) {
  MosquittoBroker broker(MosquittoBroker::Login{"line-3", "right"});
  ASSERT_TRUE(broker.start()) << broker.log();
  SharedOutbox outbox;
  auto link = link_to(broker.url(), outbox, "line-3", "wrong");
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return s.problem.find("refused") != std::string::npos; },
                                    kGuard))
      << link->status().problem;
  outbox.add(decided_now(1));
  link->inspection_stored();
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return s.waiting == 1; }, kGuard));
  const std::string message = offline_message(link->status());
  EXPECT_NE(message.find("refused the connection"), std::string::npos) << message;
  EXPECT_NE(message.find("not authori"), std::string::npos) << message;
  EXPECT_EQ(message.find("wrong"), std::string::npos) << message;
}

// A station stores an inspection before it tells the link, so the link's
// thread may count it in the outbox before the call comes; a wait must not
// then count it twice ("offline: 4 inspections wait" for three).
TEST(StationLink, AWaitCountsEachStoredInspectionOnceWhateverTheThreadSawFirst) {
  const testing::RefusingLoopbackPort nobody;
  SharedOutbox outbox;
  outbox.add(decided_now(1));
  auto link = link_to("mqtt://127.0.0.1:" + std::to_string(nobody.port()), outbox);
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return s.has_failed && s.waiting == 1; }, kGuard));
  outbox.add(decided_now(2));
  // The next attempt to connect counts it before the station's call.
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return s.waiting == 2; }, kGuard));
  link->inspection_stored();
  ASSERT_TRUE(link->wait_for_status([](const Status& s) { return s.has_failed; }, kGuard));
  EXPECT_EQ(link->status().waiting, 2U);
  EXPECT_EQ(offline_message(link->status()).rfind("offline: 2 inspections wait (", 0), 0U)
      << offline_message(link->status());
}

}  // namespace
}  // namespace pelm::plant
