/*
 * Drives an EdgeNode between a fake MQTT client and an outbox in memory, and reads back what it
 * published. The node sees just the events a test hands it and a clock the test moves, so the
 * tests connect, acknowledge and lose the connection themselves. While the pad is up, connect()
 * makes the node publish NBIRTH and DBIRTH first, which is why the first inspection of a first
 * session is at index 2 of client.sent.
 */
#include "sparkplug/edge_node.h"

#include <gtest/gtest.h>

#include "fakes/fake_mqtt_client.h"
#include "fakes/inspection_reports.h"
#include "fakes/memory_outbox.h"
#include "sparkplug/inspection_metrics.h"

namespace pelm::sparkplug {
namespace {

using Kind = MqttEvent::Kind;

// Gives null when the metric is absent, so a test that dereferences the result relies on it being
// there. The pointer leads into `p`: with a temporary payload it may be used within the same
// expression and no longer.
const Metric* find(const Payload& p, std::string_view name) {
  for (const Metric& m : p.metrics) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

class EdgeNodeTest : public ::testing::Test {
 protected:
  // The node keeps references to client and outbox and reads now_ms through the lambda, so all
  // three are declared before it and outlive it.
  EdgeNodeTest() : node({"pelm", "line-3", "pad"}, {"1.0.0", "bracket@3", ""}, client, outbox, [this] { return now_ms; }) {}

  // next_session() comes first, as it advances the bdSeq that the births sent on kConnected carry.
  void connect() {
    client.connect(node.next_session());
    node.handle(FakeMqttClient::of(Kind::kConnected));
  }
  void lose_connection() {
    client.open = false;
    node.handle(FakeMqttClient::of(Kind::kDisconnected, "connection lost"));
  }
  Payload sent(std::size_t i) { return decode(client.sent.at(i).payload); }
  std::vector<std::string> topics() {
    std::vector<std::string> out;
    for (const auto& s : client.sent) out.push_back(s.topic);
    return out;
  }
  // The part ids of the inspections sent from message `from` on.
  std::vector<std::string> parts_sent(std::size_t from = 0) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < client.sent.size(); ++i) {
      const Payload p = sent(i);
      if (carries_inspection(p.metrics)) out.push_back(inspection_of(p.metrics).part_id);
    }
    return out;
  }
  void ack_all() {
    // Goes over a copy, because an acknowledgement can make the node publish more and grow
    // client.sent during the loop. Ids the node does not hold in flight, such as those of births,
    // are passed over.
    for (const auto& s : std::vector(client.sent)) node.handle(FakeMqttClient::ack(s.id));
  }

  std::uint64_t now_ms = 1767225600000;
  FakeMqttClient client;
  MemoryOutbox outbox;
  EdgeNode node;
};

TEST_F(EdgeNodeTest, ConnectsWithItsDeathAsWillAndIsBornWithItsFacts) {
  connect();
  const MqttSession& session = client.sessions.at(0);
  ASSERT_TRUE(session.will.has_value());
  EXPECT_EQ(session.will->topic, "spBv1.0/pelm/NDEATH/line-3");
  EXPECT_EQ(session.will->qos, 1);
  const Payload death = decode(session.will->payload);
  // The will is built outside publish(), which is what numbers messages, so it has no seq and uses
  // none up.
  EXPECT_FALSE(death.seq.has_value());
  EXPECT_EQ(std::get<std::uint64_t>(find(death, "bdSeq")->value), 0U);

  EXPECT_EQ(topics(), (std::vector<std::string>{"spBv1.0/pelm/NBIRTH/line-3", "spBv1.0/pelm/DBIRTH/line-3/pad"}));
  const Payload birth = sent(0);
  EXPECT_EQ(birth.seq, 0U);
  EXPECT_EQ(std::get<std::uint64_t>(find(birth, "bdSeq")->value), 0U);
  EXPECT_EQ(std::get<std::string>(find(birth, "Properties/Software Version")->value), "1.0.0");
  EXPECT_EQ(std::get<std::string>(find(birth, "Properties/Reference")->value), "bracket@3");
  EXPECT_EQ(std::get<std::string>(find(birth, "Properties/Calibration")->value), "none");
  EXPECT_EQ(std::get<bool>(find(birth, "Node Control/Rebirth")->value), false);
  const Payload pad = sent(1);
  EXPECT_EQ(pad.seq, 1U);
  EXPECT_EQ(pad.metrics.size(), pad_birth_metrics().size());
  EXPECT_EQ(client.subscriptions, std::vector<std::string>{"spBv1.0/pelm/NCMD/line-3"});
}

TEST_F(EdgeNodeTest, InspectionsMadeOfflineGoOutInOrderMarkedHistoricalThenLiveOnes) {
  for (int n = 1; n <= 3; ++n) outbox.add(sample_report(n, static_cast<std::int64_t>(now_ms)));
  node.inspection_stored();
  EXPECT_TRUE(client.sent.empty());
  EXPECT_EQ(node.status().waiting, 3U);
  EXPECT_FALSE(node.status().online);

  now_ms += 60000;
  connect();
  EXPECT_EQ(parts_sent(), (std::vector<std::string>{"P1", "P2", "P3"}));
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(client.sent[i].qos, 1);
    EXPECT_TRUE(is_historical(sent(i).metrics));
  }
  // Nothing leaves the outbox before the broker has it.
  EXPECT_EQ(node.status().waiting, 3U);
  ack_all();
  EXPECT_EQ(node.status().waiting, 0U);

  // Decided in the very millisecond of the birth: the test for historical is a strict less-than,
  // so this one is live. Its seq is 5 after births 0 and 1 and inspections 2 to 4.
  outbox.add(sample_report(4, static_cast<std::int64_t>(now_ms)));
  node.inspection_stored();
  ASSERT_EQ(client.sent.size(), 6U);
  EXPECT_EQ(client.sent[5].topic, "spBv1.0/pelm/DDATA/line-3/pad");
  EXPECT_FALSE(is_historical(sent(5).metrics));
  EXPECT_EQ(sent(5).seq, 5U);
}

TEST_F(EdgeNodeTest, AStationThatStartsItsLinkAsItInspectsSendsThatInspectionLiveUnlessTheFirstAttemptFailed) {
  node.live_from(now_ms);
  outbox.add(sample_report(1, static_cast<std::int64_t>(now_ms) - 1));  // kept from an earlier run
  outbox.add(sample_report(2, static_cast<std::int64_t>(now_ms)));
  // The birth comes at T+200, T being the time given to live_from(). The first session takes the
  // earlier of the two as its border, so the report of T-1 is historical and that of T is live.
  now_ms += 200;
  EXPECT_FALSE(node.status().reached);
  connect();
  EXPECT_EQ(parts_sent(), (std::vector<std::string>{"P1", "P2"}));
  EXPECT_TRUE(is_historical(sent(2).metrics));
  EXPECT_FALSE(is_historical(sent(3).metrics));
  EXPECT_FALSE(node.status().has_failed);
  EXPECT_TRUE(node.status().reached);

  // A loss, and the inspections of the wait are historical again.
  lose_connection();
  EXPECT_TRUE(node.status().has_failed);
  EXPECT_TRUE(node.status().reached);  // the broker was there in this run: worth waiting for
  outbox.add(sample_report(3, static_cast<std::int64_t>(now_ms)));
  // After a failure live_from() no longer counts: the border is the new birth at T+1200, and P3 of
  // T+200 lies before it, as do P1 and P2, which were never acknowledged.
  now_ms += 1000;
  const std::size_t before = client.sent.size();
  connect();
  ASSERT_EQ(parts_sent(before), (std::vector<std::string>{"P1", "P2", "P3"}));
  for (std::size_t i = before + 2; i < client.sent.size(); ++i) EXPECT_TRUE(is_historical(sent(i).metrics)) << i;
}

TEST_F(EdgeNodeTest, WhatTheBrokerDidNotAcknowledgeGoesAgainInTheNextSession) {
  connect();
  outbox.add(sample_report(1, static_cast<std::int64_t>(now_ms)));
  outbox.add(sample_report(2, static_cast<std::int64_t>(now_ms)));
  node.inspection_stored();
  node.handle(FakeMqttClient::ack(client.sent[2].id));
  lose_connection();
  EXPECT_FALSE(node.status().online);
  EXPECT_EQ(node.status().problem, "connection lost");
  EXPECT_EQ(node.status().waiting, 1U);

  // Without this step P2 would carry the same time as the new birth and go out as live.
  now_ms += 1000;
  const std::size_t before = client.sent.size();
  connect();
  EXPECT_EQ(std::get<std::uint64_t>(find(decode(client.sessions.at(1).will->payload), "bdSeq")->value), 1U);
  EXPECT_EQ(std::get<std::uint64_t>(find(sent(before), "bdSeq")->value), 1U);
  EXPECT_EQ(sent(before).seq, 0U);
  EXPECT_EQ(parts_sent(before), std::vector<std::string>{"P2"});
  EXPECT_TRUE(is_historical(sent(client.sent.size() - 1).metrics));
}

TEST_F(EdgeNodeTest, SeqCountsEveryMessageAndWrapsAfter255) {
  connect();
  // 300 inspections and 2 births make 302 messages, so seq wraps once: the message at index 256
  // has 0 again. Acknowledging in every round keeps places free in flight, so each inspection goes
  // at once.
  for (int n = 1; n <= 300; ++n) {
    outbox.add(sample_report(n, static_cast<std::int64_t>(now_ms)));
    node.inspection_stored();
    ack_all();
  }
  for (std::size_t i = 0; i < client.sent.size(); ++i) EXPECT_EQ(sent(i).seq, i % 256) << i;
  EXPECT_EQ(outbox.count_waiting(), 0U);
}

TEST_F(EdgeNodeTest, OnlyALimitedNumberOfInspectionsIsOnItsWayAtOnce) {
  for (int n = 1; n <= 40; ++n) outbox.add(sample_report(n));
  connect();
  EXPECT_EQ(parts_sent().size(), EdgeNode::kInFlight);
  // Index 2 is P1, after the two births. Its acknowledgement frees one of the 32 places, and P33
  // takes it.
  node.handle(FakeMqttClient::ack(client.sent[2].id));
  EXPECT_EQ(parts_sent().size(), EdgeNode::kInFlight + 1);
  EXPECT_EQ(parts_sent().back(), "P" + std::to_string(EdgeNode::kInFlight + 1));
}

TEST_F(EdgeNodeTest, ALostPadDiesAndIsBornAgainBeforeItsInspectionsGo) {
  connect();
  node.pad_lost();
  EXPECT_EQ(client.sent.back().topic, "spBv1.0/pelm/DDEATH/line-3/pad");
  EXPECT_EQ(sent(client.sent.size() - 1).seq, 2U);
  outbox.add(sample_report(1));
  // With the pad lost send_waiting() sends nothing, so the report stays in the outbox; pad_found()
  // sends DBIRTH before it looks there.
  node.inspection_stored();
  EXPECT_FALSE(node.publish_frame(RawFrame{}, 1));
  EXPECT_EQ(client.sent.size(), 3U);
  node.pad_found();
  EXPECT_EQ(topics().at(3), "spBv1.0/pelm/DBIRTH/line-3/pad");
  EXPECT_EQ(parts_sent(), std::vector<std::string>{"P1"});
}

TEST_F(EdgeNodeTest, ARefusedLoginLeavesTheStationOfflineWithTheBrokersReason) {
  client.connect(node.next_session());
  node.handle(FakeMqttClient::of(Kind::kRefused, "Connection Refused: not authorised."));
  node.handle(FakeMqttClient::of(Kind::kDisconnected, "The connection was lost."));
  outbox.add(sample_report(1));
  node.inspection_stored();
  const auto status = node.status();
  EXPECT_FALSE(status.online);
  EXPECT_EQ(status.waiting, 1U);
  EXPECT_EQ(status.problem, "the broker refused the connection: Connection Refused: not authorised.");
  EXPECT_TRUE(client.sent.empty());
}

TEST_F(EdgeNodeTest, IsBornAgainWhenAskedOrWhenItsReferenceChanges) {
  connect();
  Payload command;
  Metric rebirth;
  rebirth.name = "Node Control/Rebirth";
  rebirth.type = DataType::kBoolean;
  rebirth.value = true;
  command.metrics.push_back(rebirth);
  MqttEvent asked = FakeMqttClient::of(Kind::kMessage);
  asked.topic = "spBv1.0/pelm/NCMD/line-3";
  asked.payload = encode(command);
  node.handle(asked);
  asked.payload = "\xff\xff";  // unreadable: asks for nothing
  node.handle(asked);
  node.set_facts({"1.0.0", "bracket@4", ""});
  // Two births at connect, two for the rebirth, none for the unreadable command, two for the new
  // reference. seq starts at 0 with each NBIRTH.
  EXPECT_EQ(topics().size(), 6U);
  EXPECT_EQ(topics()[4], "spBv1.0/pelm/NBIRTH/line-3");
  EXPECT_EQ(sent(4).seq, 0U);
  EXPECT_EQ(std::get<std::string>(find(sent(4), "Properties/Reference")->value), "bracket@4");
}

TEST_F(EdgeNodeTest, ThePlantsRequestSendsAgainWhatWasTakenFromItsTimeOnHistoricalAndNothingOnItsWayTwice) {
  connect();
  for (int n = 1; n <= 4; ++n) outbox.add(sample_report(n, static_cast<std::int64_t>(now_ms) + n));
  node.inspection_stored();
  node.handle(FakeMqttClient::ack(client.sent[2].id));  // P1..P3 taken, P4 on its way
  node.handle(FakeMqttClient::ack(client.sent[3].id));
  node.handle(FakeMqttClient::ack(client.sent[4].id));
  const std::size_t before = client.sent.size();
  now_ms += 1000;
  const auto command = [&](std::uint64_t from) {
    Metric resend;
    resend.name = "Node Control/Resend From";
    resend.type = DataType::kInt64;
    resend.value = from;
    Payload payload;
    payload.metrics.push_back(resend);
    MqttEvent asked = FakeMqttClient::of(Kind::kMessage);
    asked.topic = "spBv1.0/pelm/NCMD/line-3";
    asked.payload = encode(payload);
    node.handle(asked);
  };
  // The request puts last_queued_ back to 0, so send_waiting() meets P4 again and skips it as
  // still in flight.
  command(now_ms - 1000 + 2);  // from P2's time on
  EXPECT_EQ(parts_sent(before), (std::vector<std::string>{"P2", "P3"}));
  // P2 and P3 were decided after this session's birth, so by time alone they would be live. The
  // mark comes from sent_again_through_, the highest key that a request has sent again.
  for (std::size_t i = before; i < client.sent.size(); ++i) EXPECT_TRUE(is_historical(sent(i).metrics));
  ack_all();
  EXPECT_EQ(node.status().waiting, 0U);
  command(std::uint64_t{1} << 63U);  // no Int64 time: everything kept, once each
  EXPECT_EQ(parts_sent(before), (std::vector<std::string>{"P2", "P3", "P1", "P2", "P3", "P4"}));
  EXPECT_NE(find(sent(0), "Node Control/Resend From"), nullptr);  // announced in the birth
}

TEST_F(EdgeNodeTest, LiveFramesGoAtOnceOrNotAtAll) {
  RawFrame raw{};
  raw[0] = 9;
  // Refused while offline and not kept: the frame at index 2 below comes from the second call,
  // directly after the two births.
  EXPECT_FALSE(node.publish_frame(raw, 7));
  connect();
  EXPECT_TRUE(node.publish_frame(raw, 7));
  EXPECT_EQ(client.sent.back().qos, 0);
  EXPECT_EQ(std::get<Bytes>(find(sent(2), "Frame/Raw")->value)[0], 9);
  EXPECT_EQ(find(sent(2), "Frame/Raw")->timestamp, 7U);  // when the pad was read
  EXPECT_EQ(outbox.count_waiting(), 0U);
}

}  // namespace
}  // namespace pelm::sparkplug
