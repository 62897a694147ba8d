/*
 * Checks the collector against a store and a log held in memory, with a clock that stands at 5000.
 * Messages are encoded as a station would send them and go in through take(); the results are read
 * from the store after flush(), from the log, or from the queued commands. Besides storing and
 * skipping, the tests pin down when a station is asked to be born again and when to send again,
 * which depends on the order of births, data, deaths and connections.
 */
#include "plant/collector.h"

#include <gtest/gtest.h>

#include "fakes/fake_event_log.h"
#include "fakes/inspection_reports.h"
#include "fakes/memory_plant_store.h"
#include "sparkplug/edge_node.h"
#include "sparkplug/inspection_metrics.h"
#include "sparkplug/payload.h"

namespace pelm::plant {
namespace {

using Kind = StationEvent::Kind;

// Encodes the metrics for real, so each test also runs the collector's decoding.
MqttEvent message(std::string topic, const std::vector<sparkplug::Metric>& metrics) {
  sparkplug::Payload payload;
  payload.seq = 0;
  payload.metrics = metrics;
  MqttEvent event;
  event.kind = MqttEvent::Kind::kMessage;
  event.topic = std::move(topic);
  event.payload = sparkplug::encode(payload);
  return event;
}

sparkplug::Metric text(std::string_view name, std::string value) {
  sparkplug::Metric m;
  m.name = std::string(name);
  m.type = sparkplug::DataType::kString;
  m.value = std::move(value);
  return m;
}

// The value must be unsigned although the type is Int64: bd_seq_of() looks for a std::uint64_t and
// ignores any other alternative.
sparkplug::Metric bd_seq(std::uint64_t n) {
  sparkplug::Metric m;
  m.name = "bdSeq";
  m.type = sparkplug::DataType::kInt64;
  m.value = n;
  return m;
}

// The collector keeps references to the store and the log, so both are declared before it and
// outlive it.
class CollectorTest : public ::testing::Test {
 protected:
  MemoryPlantStore store;
  FakeEventLog log;
  Collector collector{"pelm", store, log, [] { return std::int64_t{5000}; }};
};

TEST_F(CollectorTest, StoresInspectionsAndWhatBirthsAndDeathsSayInOneWritePerFlush) {
  collector.take(message("spBv1.0/pelm/NBIRTH/line-3", {bd_seq(2), text("Properties/Software Version", "1.0.0"),
                                                        text("Properties/Reference", "bracket@3")}));
  collector.take(message("spBv1.0/pelm/DBIRTH/line-3/pad", sparkplug::pad_birth_metrics()));
  collector.take(message("spBv1.0/pelm/DDATA/line-3/pad", sparkplug::inspection_metrics(sample_report(1), true)));
  // A data message without an inspection: it adds the second kData event below but no row to
  // store.stored.
  collector.take(message("spBv1.0/pelm/DDATA/line-3/pad", sparkplug::frame_metrics(RawFrame{}, 1)));
  collector.take(message("spBv1.0/pelm/NDEATH/line-3", {bd_seq(2)}));
  EXPECT_EQ(store.writes, 0);
  collector.flush();
  // Both queues are empty by now, so this flush returns before it reaches the store and the count
  // of writes stays at 1.
  collector.flush();
  EXPECT_EQ(store.writes, 1);

  ASSERT_EQ(store.stored.size(), 1U);
  EXPECT_EQ(store.stored[0].station, "line-3");
  EXPECT_TRUE(store.stored[0].historical);
  EXPECT_EQ(store.stored[0].report, sample_report(1));
  std::vector<Kind> kinds;
  for (const auto& e : store.events) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kBorn, Kind::kPadBorn, Kind::kData, Kind::kData, Kind::kDied}));
  EXPECT_EQ(store.events[0].bd_seq, 2U);
  EXPECT_EQ(store.events[0].reference, "bracket@3");
  EXPECT_EQ(store.events[4].bd_seq, 2U);
  EXPECT_EQ(store.events[4].utc_ms, 5000);
}

// What each command asks of whom: "NCMD/line-3 Node Control/Rebirth=1".
std::vector<std::string> asked(Collector& collector) {
  // Taking the commands empties the queue, so each call shows only what was asked since the one
  // before.
  std::vector<std::string> out;
  for (const auto& [topic, bytes] : collector.take_commands()) {
    const sparkplug::Payload payload = sparkplug::decode(bytes);
    for (const auto& m : payload.metrics) {
      const auto* flag = std::get_if<bool>(&m.value);
      const auto* number = std::get_if<std::uint64_t>(&m.value);
      out.push_back(topic.substr(topic.find("NCMD")) + " " + m.name + "=" +
                    (flag != nullptr ? std::to_string(int{*flag}) : number != nullptr ? std::to_string(*number) : "?"));
    }
  }
  return out;
}

TEST_F(CollectorTest, AsksEachStationOnceToSendAgainWhatCameAfterTheNewestItHeldAtItsStart) {
  const auto row = [](std::string group, std::string station) {
    StationRow r;
    r.group = std::move(group);
    r.station = std::move(station);
    return r;
  };
  store.rows = {row("pelm", "line-3"), row("pelm", "line-4"), row("other", "line-9")};
  // The newest of line-3 is 1234 although 1200 is written after it. The 9999 belongs to a line-4
  // of another group and must not count for the line-4 of this one, which holds nothing and so
  // starts at 0.
  store.write({{"pelm", "line-3", false, sample_report(1, 1234)}, {"pelm", "line-3", false, sample_report(2, 1200)},
               {"other", "line-4", false, sample_report(3, 9999)}},
              {});
  // Built only now, because the constructor is where the store's stations and their newest
  // inspections are read.
  Collector restarted{"pelm", store, log, [] { return std::int64_t{5000}; }};
  restarted.connected();
  // In the order of the map's keys, and without line-9, whose group is not the collector's.
  EXPECT_EQ(asked(restarted), (std::vector<std::string>{"NCMD/line-3 Node Control/Rebirth=1",
                                                         "NCMD/line-4 Node Control/Rebirth=1"}));
  const auto birth = [&](const std::string& station) {
    restarted.take(message("spBv1.0/pelm/NBIRTH/" + station, {bd_seq(0)}));
  };
  birth("line-3");
  birth("line-4");
  birth("line-5");  // new to the plant: all it keeps
  EXPECT_EQ(asked(restarted), (std::vector<std::string>{"NCMD/line-3 Node Control/Resend From=1234",
                                                         "NCMD/line-4 Node Control/Resend From=0",
                                                         "NCMD/line-5 Node Control/Resend From=0"}));
  // Heard from after the request: its next births ask nothing more.
  restarted.take(message("spBv1.0/pelm/DDATA/line-3/pad", sparkplug::inspection_metrics(sample_report(4, 1300), true)));
  // line-3 was heard from, so its death leaves it among the stations already asked and the birth
  // after it queues nothing.
  restarted.take(message("spBv1.0/pelm/NDEATH/line-3", {bd_seq(0)}));
  birth("line-3");
  // Died before it was heard from: the request may never have reached it.
  restarted.take(message("spBv1.0/pelm/NDEATH/line-4", {bd_seq(0)}));
  // The death of line-4 withdrew its request, so this birth counts as a first one again and
  // repeats the same starting point, 0.
  birth("line-4");
  EXPECT_EQ(asked(restarted), (std::vector<std::string>{"NCMD/line-4 Node Control/Resend From=0"}));
  restarted.connected();  // a broker that came back asks only those not asked to send again
  EXPECT_TRUE(asked(restarted).empty());
}

TEST_F(CollectorTest, SkipsWhatItCannotReadAndLogsIt) {
  MqttEvent broken = message("spBv1.0/pelm/DDATA/line-3/pad", {});
  broken.payload = "\xff\xff\xff";
  collector.take(broken);
  // Without its last metric the message still passes for an inspection but cannot be read as one,
  // so it fails later than the broken payload does: after decoding, in inspection_of().
  auto no_frame = sparkplug::inspection_metrics(sample_report(1), false);
  no_frame.pop_back();
  collector.take(message("spBv1.0/pelm/DDATA/line-3/pad", no_frame));
  // Another group's message and a topic that is not Sparkplug are passed over in silence: they add
  // neither to skipped() nor to the log.
  collector.take(message("spBv1.0/other/DDATA/line-3/pad", sparkplug::inspection_metrics(sample_report(2), false)));
  collector.take(message("not/sparkplug", {}));
  // A good message after the bad ones shows that a skip does not stop the collector.
  collector.take(message("spBv1.0/pelm/DDATA/line-3/pad", sparkplug::inspection_metrics(sample_report(3), false)));
  collector.flush();
  EXPECT_EQ(collector.skipped(), 2U);
  EXPECT_EQ(collector.stored(), 1U);
  ASSERT_EQ(log.lines.size(), 2U);
  EXPECT_NE(log.lines[1].find("raw frame"), std::string::npos) << log.lines[1];
}

TEST_F(CollectorTest, AsksAStationItSawNoBirthOfToBeBornAgainOncePerConnection) {
  const auto data = message("spBv1.0/pelm/DDATA/line-3/pad", sparkplug::inspection_metrics(sample_report(1), false));
  collector.take(data);
  // The first message already put line-3 into asked_, so the second queues no further command.
  collector.take(data);
  auto commands = collector.take_commands();
  ASSERT_EQ(commands.size(), 1U);
  EXPECT_EQ(commands[0].first, "spBv1.0/pelm/NCMD/line-3");
  const auto rebirth = sparkplug::decode(commands[0].second);
  ASSERT_EQ(rebirth.metrics.size(), 1U);
  EXPECT_EQ(rebirth.metrics[0].name, "Node Control/Rebirth");
  EXPECT_EQ(std::get<bool>(rebirth.metrics[0].value), true);

  // The first birth brings the resend request, and the data after it brings no rebirth request,
  // since the station now counts as born.
  collector.take(message("spBv1.0/pelm/NBIRTH/line-3", {bd_seq(0)}));
  collector.take(data);
  EXPECT_EQ(asked(collector), (std::vector<std::string>{"NCMD/line-3 Node Control/Resend From=0"}));
  // The store was empty when the collector was built, so connected() itself asks nobody; it
  // forgets the birth, and the next data message brings the one request.
  collector.connected();
  collector.take(data);
  EXPECT_EQ(collector.take_commands().size(), 1U);
}

}  // namespace
}  // namespace pelm::plant
