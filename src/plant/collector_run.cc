/*
 * Drives a collector in a single loop: each pass connects if an attempt is due, waits in pump()
 * with the next deadline, hands the events on, flushes when it is time and publishes the commands
 * the collector queued. The end signal leaves the loop only after that flush, so what was taken is
 * stored before the disconnect.
 */
#include "plant/collector_run.h"

#include <optional>

#include "common/error.h"
#include "mqtt/pump.h"

namespace pelm::plant {

void run_collector(MqttClient& client, Collector& collector, int end_fd, const std::string& broker,
                   const std::function<void(std::string_view)>& say, CollectorRetry retry) {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> next_attempt = Clock::now();
  bool lost_said = false;
  std::optional<Clock::time_point> flush_at;
  for (;;) {
    if (next_attempt && Clock::now() >= *next_attempt) {
      next_attempt.reset();
      client.connect(collector.session());
    }
    std::optional<Clock::time_point> wake = next_attempt;
    // The earlier deadline wins: a 10 s wait after a refusal must not hold back a flush due in 50
    // ms.
    if (flush_at && (!wake || *flush_at < *wake)) wake = flush_at;
    const PumpResult result = pump(client, end_fd, wake);
    for (const MqttEvent& event : result.events) {
      switch (event.kind) {
        case MqttEvent::Kind::kConnected:
          client.subscribe(collector.filter(), 1);
          // This only queues commands. They are published further down, after the subscribe call,
          // so that the births they bring fall under the subscription.
          collector.connected();
          lost_said = false;
          break;
        case MqttEvent::Kind::kSubscribed:
          // Said once the broker has the subscription: what is published
          // from now on reaches the collector.
          if (event.reason.empty()) {
            say("collecting " + collector.filter() + " from " + broker);
          } else {
            say("the broker " + broker + " refused the subscription to " + collector.filter() +
                ": nothing is collected (its access list must allow it)");
          }
          break;
        case MqttEvent::Kind::kRefused:
          say("the broker " + broker + " refused the connection: " + event.reason);
          next_attempt = Clock::now() + retry.after_refusal;
          lost_said = true;
          break;
        case MqttEvent::Kind::kDisconnected:
          if (!lost_said) say("lost the broker " + broker + " (" + event.reason + "); trying again");
          lost_said = true;
          // A refusal has already set its longer wait; a disconnect that follows it must not cut
          // 10 s down to 500 ms.
          if (!next_attempt) next_attempt = Clock::now() + retry.pause;
          break;
        case MqttEvent::Kind::kMessage:
          collector.take(event);
          break;
        case MqttEvent::Kind::kPublished:
          break;
      }
    }
    if (collector.pending() > 0 && !flush_at) flush_at = Clock::now() + retry.linger;
    // pending() counts an inspection message twice, as inspection and as event, so 500 of them
    // reach the default limit of 1000.
    if (result.woken || collector.pending() >= retry.most_pending || (flush_at && Clock::now() >= *flush_at)) {
      collector.flush();
      flush_at.reset();
    }
    for (const auto& [topic, payload] : collector.take_commands()) {
      try {
        client.publish(topic, payload, 1);
      } catch (const Error&) {
        break;  // the connection is gone; its loss comes as an event
      }
    }
    if (result.woken) break;
  }
  client.disconnect();
}

}  // namespace pelm::plant
