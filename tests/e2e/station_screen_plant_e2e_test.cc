// pelm station --mqtt as an operator runs it, in a real terminal (tmux),
// against build/pelm-sensor's simulated line and a real mosquitto: the
// station is born with its reference, each inspection goes out as it is
// stored, a sensor that stops answering is the pad's death and its answer
// the pad's birth, and while the broker is away the station goes on
// inspecting, the message line counts what waits, and it all arrives in
// order, marked historical, once the broker is back.

#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "history/sqlite_history_store.h"
#include "history/sqlite_outbox.h"
#include "sparkplug/inspection_metrics.h"
#include "support/broker_watcher.h"
#include "support/mosquitto_broker.h"
#include "support/program_run.h"
#include "support/sensor_program.h"
#include "support/station_screen_runs.h"

namespace pelm::testing {
namespace {

using sparkplug::MessageType;

constexpr auto kGenerous = std::chrono::seconds(30);
constexpr int kMessageRow = 25;  // from 0: the row below the 80 x 25 screen

std::size_t count_of(const BrokerWatcher& watcher, MessageType type) { return watcher.of_type(type).size(); }

std::vector<BrokerWatcher::Message> inspections(const BrokerWatcher& watcher) {
  std::vector<BrokerWatcher::Message> out;
  for (const auto& m : watcher.of_type(MessageType::kDData)) {
    if (sparkplug::carries_inspection(m.payload.metrics)) out.push_back(m);
  }
  return out;
}

// Each inspection's first delivery: QoS 1 may bring one again after a
// broker's restart.
std::vector<BrokerWatcher::Message> first_deliveries(const BrokerWatcher& watcher) {
  std::vector<BrokerWatcher::Message> out;
  std::vector<std::string> uids;
  for (const auto& m : inspections(watcher)) {
    const std::string uid = sparkplug::inspection_of(m.payload.metrics).uid;
    if (std::find(uids.begin(), uids.end(), uid) != uids.end()) continue;
    uids.push_back(uid);
    out.push_back(m);
  }
  return out;
}

std::string text_metric(const sparkplug::Payload& payload, std::string_view name) {
  for (const sparkplug::Metric& metric : payload.metrics) {
    if (metric.name == name) return std::get<std::string>(metric.value);
  }
  return "(none)";
}

std::string counters(int parts) { return "Parts " + std::to_string(parts) + "  Passes "; }

std::string waiting(int n) { return "offline: " + std::to_string(n) + (n == 1 ? " inspection waits (" : " inspections wait ("); }

class StationScreenOnThePlant : public StationScreenRuns {
 protected:
  StationScreenOnThePlant() : StationScreenRuns("pelm-station-plant-screen") {}

  std::string message_line(const TmuxSession& screen) const {
    std::string text;
    for (const char32_t c : screen.row(kMessageRow)) text += c < 128 ? static_cast<char>(c) : '?';
    return text;
  }
  // Looks at the history every 50 ms until the broker has taken everything.
  bool outbox_empty() const {
    const auto guard = std::chrono::steady_clock::now() + kGenerous;
    for (;;) {
      if (history::SqliteHistoryStore(folder_.file("pelm.db")).count_waiting_for_plant() == 0) return true;
      if (std::chrono::steady_clock::now() >= guard) return false;
      ::poll(nullptr, 0, 50);
    }
  }
};

TEST_F(StationScreenOnThePlant, TheStationPublishesAsItInspectsAndKeepsInspectingWhileTheBrokerIsAway) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start()) << broker.log();
  BrokerWatcher watcher(broker.url(), "pelm");
  ASSERT_TRUE(watcher.start());
  SensorProgram line({"--fast", "--line", "--seed", "7"});
  const std::string device = line.first_line();
  const ProgramRun made = pelm({"reference", "create", "bracket", "--scan", "5", "--port", device});
  ASSERT_EQ(made.status, 0) << made.err;

  const auto screen = station({"--reference", "bracket", "--port", device, "--timeout", "1", "--station", "line-9",
                               "--pad", "left-pad", "--part-id", "S-1", "--mqtt", broker.url()});
  ASSERT_TRUE(screen->wait_for("No part inspected yet", kGenerous)) << screen->capture();
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return count_of(watcher, MessageType::kDBirth) == 1; }));
  const BrokerWatcher::Message birth = watcher.of_type(MessageType::kNBirth).at(0);
  EXPECT_EQ(birth.topic.edge_node, "line-9");
  EXPECT_EQ(text_metric(birth.payload, "Properties/Reference"), "bracket@1");
  EXPECT_EQ(watcher.of_type(MessageType::kDBirth).at(0).topic.device, "left-pad");

  screen->press("Enter");
  ASSERT_TRUE(screen->wait_for(counters(1))) << screen->capture();
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return inspections(watcher).size() == 1; }));

  // The sensor stops answering: the scan fails and the pad is dead; its
  // next answer is the pad's birth, before its inspection.
  line.send_signal(SIGSTOP);
  screen->press("Enter");
  ASSERT_TRUE(screen->wait_for("the scan failed, no inspection", kGenerous)) << screen->capture();
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return count_of(watcher, MessageType::kDDeath) == 1; }));
  line.send_signal(SIGCONT);
  screen->press("Enter");
  ASSERT_TRUE(screen->wait_for(counters(2), kGenerous)) << screen->capture();
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return inspections(watcher).size() == 2; }));
  std::vector<MessageType> pad_story;
  for (const auto& m : watcher.messages()) {
    if (m.topic.type == MessageType::kDData && !sparkplug::carries_inspection(m.payload.metrics)) continue;
    if (m.topic.edge_node == "line-9") pad_story.push_back(m.topic.type);
  }
  EXPECT_EQ(pad_story, (std::vector<MessageType>{MessageType::kNBirth, MessageType::kDBirth, MessageType::kDData,
                                                 MessageType::kDDeath, MessageType::kDBirth, MessageType::kDData}));

  // The broker goes away: the station goes on, and says how many wait.
  ASSERT_TRUE(outbox_empty());
  broker.stop();
  ASSERT_TRUE(screen->wait_for(waiting(0), kGenerous)) << screen->capture();
  for (int n = 1; n <= 3; ++n) {
    screen->press("Enter");
    ASSERT_TRUE(screen->wait_for(counters(2 + n))) << screen->capture();
    ASSERT_TRUE(screen->wait_for(waiting(n))) << screen->capture();
    EXPECT_TRUE(message_line(*screen).starts_with(waiting(n))) << "on the message line, not on the screen";
  }

  ASSERT_TRUE(broker.start()) << broker.log();
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return first_deliveries(watcher).size() >= 5; }));
  ASSERT_TRUE(screen->wait_for([&](const std::string&) { return message_line(*screen).find_first_not_of(' ') ==
                                                                    std::string::npos; },
                               kGenerous))
      << screen->capture();
  std::vector<std::string> parts;
  std::vector<bool> historical;
  history::SqliteHistoryStore store(folder_.file("pelm.db"));
  for (const auto& m : first_deliveries(watcher)) {
    const sparkplug::InspectionReport sent = sparkplug::inspection_of(m.payload.metrics);
    parts.push_back(sent.part_id);
    historical.push_back(sparkplug::is_historical(m.payload.metrics));
    EXPECT_EQ(m.topic.device, "left-pad");
    const auto stored = store.inspection_by_uid(sent.uid);
    ASSERT_TRUE(stored.has_value()) << sent.uid;
    EXPECT_EQ(sent, history::report_of(*stored));  // figures, reasons and the raw frame as stored
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"S-1", "S-2", "S-3", "S-4", "S-5"}));
  EXPECT_EQ(historical, (std::vector<bool>{false, false, true, true, true}));
  EXPECT_EQ(store.count_waiting_for_plant(), 0U);

  screen->type("q");
  EXPECT_EQ(screen->wait_exit(kGenerous), 0);
  ASSERT_TRUE(watcher.wait_until([&](const auto&) { return count_of(watcher, MessageType::kNDeath) >= 1; }));
  EXPECT_EQ(line.stop_and_wait(SIGTERM), 0);
}

}  // namespace
}  // namespace pelm::testing
