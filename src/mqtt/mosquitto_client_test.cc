/*
 * Runs real MosquittoClient objects against a broker that each test starts for itself, and checks
 * publishing, the will, refused logins and reconnecting. A client's events are seen only through
 * run_until(), which pumps one client at a time, so what the other clients of a test receive is
 * picked up when their own turn comes. That is why each step first waits for the event it depends
 * on, such as kConnected before a subscribe or publish.
 */
#include "mqtt/mosquitto_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "common/error.h"
#include "mqtt/pump.h"
#include "support/mosquitto_broker.h"

namespace pelm {
namespace {

using Kind = MqttEvent::Kind;
using testing::MosquittoBroker;

// Runs the client until an event of `kind` comes (a guard of 20 s keeps a
// broken client from hanging the test); every event on the way lands in
// `seen`.
std::optional<MqttEvent> run_until(MqttClient& client, Kind kind, std::vector<MqttEvent>* seen = nullptr) {
  // The guard is also the deadline of each pump(), so a silent client wakes the loop when the time
  // is up. A match returns at once: later events of the same batch reach neither the caller nor
  // `seen`.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < guard) {
    for (MqttEvent& event : pump(client, -1, guard).events) {
      if (seen != nullptr) seen->push_back(event);
      if (event.kind == kind) return event;
    }
  }
  return std::nullopt;
}

BrokerAddress address_of(const MosquittoBroker& broker) { return parse_broker_url(broker.url()); }

MqttSession session(const std::string& id) {
  MqttSession s;
  s.client_id = id;
  return s;
}

TEST(MosquittoClient, PublishesAcknowledgedMessagesToASubscriber) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start()) << broker.log();
  MosquittoClient reader(address_of(broker));
  MosquittoClient writer(address_of(broker));
  reader.connect(session("reader"));
  ASSERT_TRUE(run_until(reader, Kind::kConnected));
  reader.subscribe("spBv1.0/pelm/#", 1);
  writer.connect(session("writer"));
  ASSERT_TRUE(run_until(writer, Kind::kConnected));
  // The subscription is in place once the broker has answered a message
  // the reader sent itself.
  reader.publish("spBv1.0/pelm/NDATA/self", "x", 1);
  ASSERT_TRUE(run_until(reader, Kind::kMessage));

  // The length is given because the text starts with a zero byte, where a plain C string would
  // end.
  const std::string payload("\x00\x01\xff", 3);
  const int id = writer.publish("spBv1.0/pelm/DDATA/line-3/pad", payload, 1);
  const auto acked = run_until(writer, Kind::kPublished);
  ASSERT_TRUE(acked);
  EXPECT_EQ(acked->message_id, id);
  // The reader's message to itself was taken by the wait above, so the next one is the writer's.
  const auto got = run_until(reader, Kind::kMessage);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->topic, "spBv1.0/pelm/DDATA/line-3/pad");
  EXPECT_EQ(got->payload, payload);
}

TEST(MosquittoClient, TheWillGoesOutWhenAClientVanishesAndNotAfterAGoodbye) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start()) << broker.log();
  MosquittoClient watcher(address_of(broker));
  watcher.connect(session("watcher"));
  ASSERT_TRUE(run_until(watcher, Kind::kConnected));
  watcher.subscribe("will/#", 1);
  // The polite client goes first on purpose: if its goodbye still let the will out, "will/polite"
  // would reach the watcher before "will/vanishing" and fail the topic check.
  for (const bool say_goodbye : {true, false}) {
    auto node = std::make_unique<MosquittoClient>(address_of(broker));
    MqttSession s = session(say_goodbye ? "polite" : "vanishing");
    s.keepalive_seconds = 5;
    s.will = MqttWill{"will/" + s.client_id, "gone", 1};
    node->connect(s);
    ASSERT_TRUE(run_until(*node, Kind::kConnected));
    if (say_goodbye) node->disconnect();
    node.reset();  // a vanishing client's socket closes without a goodbye
  }
  const auto will = run_until(watcher, Kind::kMessage);
  ASSERT_TRUE(will);
  EXPECT_EQ(will->topic, "will/vanishing");
}

TEST(MosquittoClient, TellsARefusedLoginApartFromABrokerThatIsNotThere) {
  MosquittoBroker broker(MosquittoBroker::Login{"station", "right"});
  ASSERT_TRUE(broker.start()) << broker.log();
  BrokerAddress address = address_of(broker);
  address.user = "station";
  address.password = "wrong";
  MosquittoClient refused(address);
  refused.connect(session("refused"));
  const auto answer = run_until(refused, Kind::kRefused);
  ASSERT_TRUE(answer);
  // Cut short so that both "authorised" and "authorized" match.
  EXPECT_NE(answer->reason.find("not authori"), std::string::npos) << answer->reason;

  address.password = "right";
  MosquittoClient accepted(address);
  accepted.connect(session("accepted"));
  EXPECT_TRUE(run_until(accepted, Kind::kConnected));

  broker.stop();
  EXPECT_TRUE(run_until(accepted, Kind::kDisconnected));
  // poll() ignores a descriptor of -1, so pump() can still run on a client without a connection.
  EXPECT_EQ(accepted.descriptor(), -1);
  EXPECT_THROW(accepted.publish("t", "x", 1), Error);
  // With no broker there, the failure has to come as an event: an exception from connect() would
  // fail the test.
  accepted.connect(session("accepted"));
  std::vector<MqttEvent> seen;
  EXPECT_TRUE(run_until(accepted, Kind::kDisconnected, &seen));
  ASSERT_TRUE(broker.start()) << broker.log();
  accepted.connect(session("accepted"));
  EXPECT_TRUE(run_until(accepted, Kind::kConnected));
}

}  // namespace
}  // namespace pelm
