#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/raw_frame.h"
#include "services/mqtt_client.h"
#include "sparkplug/edge_node.h"

namespace pelm::plant {

// A station's link to the plant's broker, run by a thread of its own so
// that the station never waits on the network: it connects, is born, sends
// what waits in the outbox and connects again after a loss, blocking in
// poll() between. The station only tells it what happened; every call
// returns at once.
class StationLink {
 public:
  using OutboxOpener = std::function<std::unique_ptr<sparkplug::Outbox>()>;
  struct Retry {
    std::chrono::milliseconds first{250};
    std::chrono::milliseconds most{5000};
    std::chrono::milliseconds after_refusal{10000};
  };

  // The outbox is opened in the link's thread and used only there (a
  // database connection of its own).
  // With `live_from_ms`, inspections decided from then on go out live when
  // the first attempt connects (EdgeNode::live_from).
  StationLink(std::unique_ptr<MqttClient> client, OutboxOpener open_outbox, sparkplug::NodeIdentity identity,
              sparkplug::NodeFacts facts, Retry retry, std::optional<std::uint64_t> live_from_ms = {});
  StationLink(std::unique_ptr<MqttClient> client, OutboxOpener open_outbox, sparkplug::NodeIdentity identity,
              sparkplug::NodeFacts facts)
      : StationLink(std::move(client), std::move(open_outbox), std::move(identity), std::move(facts), Retry{}) {}
  // Says goodbye with the node's death certificate and ends the thread.
  ~StationLink();
  StationLink(const StationLink&) = delete;
  StationLink& operator=(const StationLink&) = delete;

  void inspection_stored();
  void pad_lost();
  void pad_found();
  void set_facts(const sparkplug::NodeFacts& facts);
  // Only the newest frame is kept for the thread: one that is not sent
  // before the next comes is dropped, never queued. `taken_ms`: when the
  // pad was read (ms since 1970).
  void publish_frame(const RawFrame& raw, std::uint64_t taken_ms);

  sparkplug::EdgeNode::Status status();
  // Blocks until the status satisfies `holds`, at most `guard`; false when
  // it did not. The status it looks at is one the thread counted after it
  // had carried out every call made before this one, so the number waiting
  // is exact here, where status() may be a moment ahead.
  bool wait_for_status(const std::function<bool(const sparkplug::EdgeNode::Status&)>& holds,
                       std::chrono::milliseconds guard);

 private:
  struct TakenFrame {
    RawFrame raw;
    std::uint64_t taken_ms = 0;
  };
  struct Orders {
    bool stop = false;
    int stored = 0;
    std::optional<bool> pad_up;
    std::optional<sparkplug::NodeFacts> facts;
    std::optional<TakenFrame> frame;
  };
  void order(const std::function<void(Orders&)>& change);
  void run(const OutboxOpener& open_outbox, sparkplug::NodeIdentity identity, sparkplug::NodeFacts facts,
           std::optional<std::uint64_t> live_from_ms);
  // Carries out the orders; false once the link is to stop.
  // `taken_through` is the number of calls made before these orders.
  bool obey(sparkplug::EdgeNode& node, std::uint64_t& taken_through);

  std::unique_ptr<MqttClient> client_;
  Retry retry_;
  int wake_fd_ = -1;
  std::mutex mutex_;
  Orders orders_;
  std::uint64_t orders_given_ = 0;
  std::uint64_t orders_counted_ = 0;  // given before status_ was counted
  bool ended_ = false;                // the thread takes no more orders
  sparkplug::EdgeNode::Status status_;
  std::condition_variable status_changed_;
  std::thread thread_;
};

// What a link's offline words count: a station's inspections, or nothing
// for a link that only sends the frames of the moment.
enum class LinkKeeps { kInspections, kNothing };

// The message line's words for a link that is offline or still sending:
// "offline: 3 inspections wait (why)", or for a link of frames alone
// "offline: the frames are not sent (why)". Empty once the broker has
// every inspection, and while the first connection has had no answer yet
// with nothing waiting: nothing is known to be wrong then.
std::string offline_message(const sparkplug::EdgeNode::Status& status, LinkKeeps keeps = LinkKeeps::kInspections);

}  // namespace pelm::plant
