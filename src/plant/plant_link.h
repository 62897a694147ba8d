#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/raw_frame.h"
#include "mqtt/broker_address.h"
#include "services/plant_feed.h"
#include "sparkplug/edge_node.h"

namespace pelm::history {
class SqliteHistoryStore;
}

namespace pelm::plant {

class StationLink;
enum class LinkKeeps;

// What a station run needs to publish to the plant.
struct PlantLinkOptions {
  BrokerAddress broker;
  std::string group = "pelm";
  std::string station;      // the edge node id
  std::string device = "pad";
  std::string history;      // the station's SQLite file, where the outbox is
  sparkplug::NodeFacts facts;
};

// A run's link to the plant, for a command or a screen to own. A
// station's makes the history keep every inspection stored from now on for
// the plant, starts the link's thread, and tells it of each inspection; the
// live view's and a recording's (no history) send frames alone. Every call
// returns at once, but wait_until_sent.
class PlantLink final : public PlantFeed {
 public:
  PlantLink(const PlantLinkOptions& options, history::SqliteHistoryStore& store);
  // Frames alone: `options.history` is not used.
  explicit PlantLink(const PlantLinkOptions& options);
  ~PlantLink() override;  // says goodbye to the broker
  PlantLink(const PlantLink&) = delete;
  PlantLink& operator=(const PlantLink&) = delete;

  // The inspection is stored: it goes out when the broker can take it.
  void inspection_stored() override;
  // A frame of the live view, sent at once or dropped; never queued.
  void frame_taken(const RawFrame& raw, std::uint64_t taken_ms) override;
  void pad_lost() override;
  void pad_found() override;

  // Blocks until the broker has every waiting inspection, no connection
  // could be made in this run, or `guard` has passed; true when nothing
  // waits.
  bool wait_until_sent(std::chrono::milliseconds guard);
  // Blocks until the broker has answered the first connection (taken it or
  // refused it), or `guard` has passed.
  void wait_for_first_answer(std::chrono::milliseconds guard);
  sparkplug::EdgeNode::Status status();
  // "offline: N inspections wait" with why; empty while online.
  std::string offline_message() override;

 private:
  std::unique_ptr<StationLink> link_;
  LinkKeeps keeps_;
};

}  // namespace pelm::plant
