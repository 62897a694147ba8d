#include "plant/plant_link.h"

#include "history/sqlite_history_store.h"
#include "history/sqlite_outbox.h"
#include "mqtt/mosquitto_client.h"
#include "plant/station_link.h"

namespace pelm::plant {
namespace {

std::uint64_t wall_ms_now() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

}  // namespace

PlantLink::PlantLink(const PlantLinkOptions& options, history::SqliteHistoryStore& store) {
  store.keep_for_plant();
  const std::string path = options.history;
  link_ = std::make_unique<StationLink>(
      std::make_unique<MosquittoClient>(options.broker),
      [path] { return std::unique_ptr<sparkplug::Outbox>(std::make_unique<history::SqliteOutbox>(path)); },
      sparkplug::NodeIdentity{options.group, options.station, options.device}, options.facts, StationLink::Retry{},
      wall_ms_now());
}

PlantLink::~PlantLink() = default;

void PlantLink::publish_inspection() { link_->inspection_stored(); }
void PlantLink::publish_frame(const RawFrame& raw) { link_->publish_frame(raw); }
void PlantLink::pad_lost() { link_->pad_lost(); }
void PlantLink::pad_found() { link_->pad_found(); }

bool PlantLink::wait_until_sent(std::chrono::milliseconds guard) {
  // A broker that went away during the run is waited for; one that could
  // not be reached at all is not.
  link_->wait_for_status(
      [](const sparkplug::EdgeNode::Status& s) { return (s.online && s.waiting == 0) || (s.has_failed && !s.reached); },
      guard);
  const sparkplug::EdgeNode::Status now = link_->status();
  return now.online && now.waiting == 0;
}

sparkplug::EdgeNode::Status PlantLink::status() { return link_->status(); }

std::string PlantLink::offline_message() { return plant::offline_message(link_->status()); }

}  // namespace pelm::plant
