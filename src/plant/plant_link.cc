/*
 * Hands a run's events on to a StationLink, which talks to the broker on a thread of its own. Both
 * constructors start that link through started_link and differ in its outbox: a SQLite one in the
 * history's file, or one for frames alone. keeps_ remembers which, for the wording of the offline
 * message.
 */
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

std::unique_ptr<StationLink> started_link(const PlantLinkOptions& options, StationLink::OutboxOpener open_outbox) {
  // The last argument, the wall time of the start, reaches the node as its live_from.
  return std::make_unique<StationLink>(std::make_unique<MosquittoClient>(options.broker), std::move(open_outbox),
                                       sparkplug::NodeIdentity{options.group, options.station, options.device},
                                       options.facts, StationLink::Retry{}, wall_ms_now());
}

}  // namespace

PlantLink::PlantLink(const PlantLinkOptions& options, history::SqliteHistoryStore& store)
    : keeps_(LinkKeeps::kInspections) {
  store.keep_for_plant();
  // Copied, because the link's thread calls the opener later, when `options` may be gone.
  const std::string path = options.history;
  link_ = started_link(options, [path] {
    return std::unique_ptr<sparkplug::Outbox>(std::make_unique<history::SqliteOutbox>(path));
  });
}

PlantLink::PlantLink(const PlantLinkOptions& options) : keeps_(LinkKeeps::kNothing) {
  link_ = started_link(options, [] { return std::unique_ptr<sparkplug::Outbox>(std::make_unique<sparkplug::NoOutbox>()); });
}

PlantLink::~PlantLink() = default;

void PlantLink::inspection_stored() { link_->inspection_stored(); }
void PlantLink::frame_taken(const RawFrame& raw, std::uint64_t taken_ms) { link_->publish_frame(raw, taken_ms); }
void PlantLink::pad_lost() { link_->pad_lost(); }
void PlantLink::pad_found() { link_->pad_found(); }

bool PlantLink::wait_until_sent(std::chrono::milliseconds guard) {
  // A broker that went away during the run is waited for; one that could
  // not be reached at all is not.
  link_->wait_for_status(
      [](const sparkplug::EdgeNode::Status& s) { return (s.online && s.waiting == 0) || (s.has_failed && !s.reached); },
      guard);
  // Read again, since the wait also ends on a failed connection or after `guard`. With two
  // inspections waiting and no broker reached, the wait ends early and the answer is false.
  const sparkplug::EdgeNode::Status now = link_->status();
  return now.online && now.waiting == 0;
}

void PlantLink::wait_for_first_answer(std::chrono::milliseconds guard) {
  link_->wait_for_status([](const sparkplug::EdgeNode::Status& s) { return s.online || s.has_failed; }, guard);
}

sparkplug::EdgeNode::Status PlantLink::status() { return link_->status(); }

std::string PlantLink::offline_message() { return plant::offline_message(link_->status(), keeps_); }

}  // namespace pelm::plant
