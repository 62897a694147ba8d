/*
 * Runs a sparkplug::EdgeNode and its MQTT client on one thread, which other threads steer through
 * orders. A caller's method changes orders_ under the mutex and wakes the thread through an
 * eventfd. The loop in run pumps the client, passes its events to the node and carries out the
 * orders. It then publishes the node's status with the number of orders that status covers, for
 * status and wait_for_status to read. Once the thread runs, the node, outbox and client are its
 * alone.
 */
#include "plant/station_link.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "common/error.h"
#include "mqtt/pump.h"

namespace pelm::plant {
namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

void drain(int fd) {
  std::uint64_t count = 0;
  // An eventfd read takes the whole count or nothing; either way the wake is taken.
  [[maybe_unused]] const ssize_t taken = ::read(fd, &count, sizeof count);
}

}  // namespace

StationLink::StationLink(std::unique_ptr<MqttClient> client, OutboxOpener open_outbox,
                         sparkplug::NodeIdentity identity, sparkplug::NodeFacts facts, Retry retry,
                         std::optional<std::uint64_t> live_from_ms)
    : client_(std::move(client)), retry_(retry), wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_fd_ < 0) throw Error(error_code_from_errno(errno, kDeviceIoError), "cannot make the plant link's wake-up");
  // The names are checked here, in the caller's thread, so that a station
  // name that cannot be a topic stops the command before it starts.
  (void)sparkplug::topic_name({identity.group, sparkplug::MessageType::kDBirth, identity.edge_node, identity.device});
  // Set before the thread starts, so it needs no lock and cannot overwrite what the thread
  // reports.
  status_.problem = "not connected yet";
  thread_ = std::thread([this, open = std::move(open_outbox), id = std::move(identity), f = std::move(facts), live_from_ms] {
    run(open, id, f, live_from_ms);
  });
}

StationLink::~StationLink() {
  order([](Orders& o) { o.stop = true; });
  // Joined before the descriptor is closed, because the thread uses it until its loop ends.
  thread_.join();
  ::close(wake_fd_);
}

// `change` runs with the mutex held, so it must be short and must not give an order itself. The
// count rises under the same lock, so a waiter can tell whether a status covers the order.
void StationLink::order(const std::function<void(Orders&)>& change) {
  {
    std::lock_guard lock(mutex_);
    change(orders_);
    ++orders_given_;
  }
  const std::uint64_t one = 1;
  // A full counter already wakes the thread: nothing is lost when this fails.
  [[maybe_unused]] const ssize_t added = ::write(wake_fd_, &one, sizeof one);
}

void StationLink::inspection_stored() {
  // The status counts it at once, so that a look right after never sees
  // the outbox as it was before.
  order([this](Orders& o) {
    ++o.stored;
    ++status_.waiting;
  });
}
void StationLink::pad_lost() {
  order([](Orders& o) { o.pad_up = false; });
}
void StationLink::pad_found() {
  order([](Orders& o) { o.pad_up = true; });
}
void StationLink::set_facts(const sparkplug::NodeFacts& facts) {
  order([&](Orders& o) { o.facts = facts; });
}
void StationLink::publish_frame(const RawFrame& raw, std::uint64_t taken_ms) {
  // A newer frame replaces one the thread has not taken yet, so frames never pile up.
  order([&](Orders& o) { o.frame = TakenFrame{raw, taken_ms}; });
}

sparkplug::EdgeNode::Status StationLink::status() {
  std::lock_guard lock(mutex_);
  return status_;
}

bool StationLink::wait_for_status(const std::function<bool(const sparkplug::EdgeNode::Status&)>& holds,
                                  std::chrono::milliseconds guard) {
  std::unique_lock lock(mutex_);
  // A status counts only once it covers every order given: with 3 given and 2 counted, the wait
  // goes on even if `holds` would be true. After ended_ nobody counts any more, so the last status
  // is taken as it is.
  return status_changed_.wait_for(lock, guard,
                                  [&] { return (ended_ || orders_counted_ == orders_given_) && holds(status_); });
}

bool StationLink::obey(sparkplug::EdgeNode& node, std::uint64_t& taken_through) {
  Orders taken;
  {
    std::lock_guard lock(mutex_);
    // Takes all orders at once and leaves an empty set, so the node works without the lock and
    // callers are not held up. Orders of a kind merge: three stored inspections make one call, and
    // a pad lost and found again in between is only found.
    std::swap(taken, orders_);
    taken_through = orders_given_;
  }
  if (taken.pad_up) *taken.pad_up ? node.pad_found() : node.pad_lost();
  if (taken.facts) node.set_facts(*taken.facts);
  if (taken.stored > 0) node.inspection_stored();
  if (taken.frame) node.publish_frame(taken.frame->raw, taken.frame->taken_ms);
  return !taken.stop;
}

void StationLink::run(const OutboxOpener& open_outbox, sparkplug::NodeIdentity identity, sparkplug::NodeFacts facts,
                      std::optional<std::uint64_t> live_from_ms) {
  std::unique_ptr<sparkplug::Outbox> outbox;
  try {
    outbox = open_outbox();
  } catch (const Error& error) {
    std::lock_guard lock(mutex_);
    status_.problem = error.message();
    // Together with ended_ this releases waiters, who would otherwise sit out their whole guard.
    status_.has_failed = true;
    ended_ = true;
    status_changed_.notify_all();
    return;
  }
  sparkplug::EdgeNode node(std::move(identity), std::move(facts), *client_, *outbox, wall_ms);
  if (live_from_ms) node.live_from(*live_from_ms);
  // Due at once, so the first round connects without a pause.
  std::optional<Clock::time_point> next_attempt = Clock::now();
  auto pause = retry_.first;
  bool running = true;
  std::uint64_t taken_through = 0;
  while (running) {
    if (next_attempt && Clock::now() >= *next_attempt) {
      next_attempt.reset();
      client_->connect(node.next_session());
    }
    const PumpResult result = pump(*client_, wake_fd_, next_attempt);
    for (const MqttEvent& event : result.events) {
      node.handle(event);
      if (event.kind == MqttEvent::Kind::kConnected) pause = retry_.first;
      if (event.kind == MqttEvent::Kind::kRefused) pause = retry_.after_refusal;
      // An attempt already planned stays as it is, so a second disconnect neither delays it nor
      // doubles the pause.
      if (event.kind == MqttEvent::Kind::kDisconnected && !next_attempt) {
        next_attempt = Clock::now() + pause;
        // With a first pause of 1 s and a most of 30 s, the pauses run 1, 2, 4, 8, 16, 30. A pause
        // after a refusal that is longer than the most, say 60 s, stays at 60.
        pause = std::min(pause * 2, std::max(retry_.most, pause));
      }
    }
    if (result.woken) {
      // Drained before the orders are taken: an order given in between wakes the thread again. The
      // other way round, its wake would be lost and it would lie until something else happened.
      drain(wake_fd_);
      running = obey(node, taken_through);
    }
    // Counted after the orders were carried out: an inspection stored
    // before its order is in this count and in no later guess.
    const auto status = node.status();
    std::lock_guard lock(mutex_);
    status_ = status;
    orders_counted_ = taken_through;
    status_changed_.notify_all();
  }
  // The node speaks through the client, so its goodbye comes before the disconnect.
  node.say_goodbye();
  client_->disconnect();
}

std::string offline_message(const sparkplug::EdgeNode::Status& status, LinkKeeps keeps) {
  // Quiet when nothing waits and the link is online or has not failed yet. Online with two waiting
  // gives "sending: 2 inspections wait".
  if (status.waiting == 0 && (status.online || !status.has_failed)) return {};
  if (keeps == LinkKeeps::kNothing) return "offline: the frames are not sent (" + status.problem + ")";
  const std::string waiting =
      status.waiting == 1 ? "1 inspection waits" : std::to_string(status.waiting) + " inspections wait";
  if (status.online) return "sending: " + waiting;
  return "offline: " + waiting + " (" + status.problem + ")";
}

}  // namespace pelm::plant
