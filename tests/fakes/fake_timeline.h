#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "fakes/fake_serial_port.h"
#include "services/input_wait.h"
#include "services/wall_clock.h"

namespace pelm {

// Thrown when a loop on the timeline would wait for something that never
// comes, waits past the test's horizon or spins without letting time move,
// so a loop that never ends fails its test instead of hanging it.
struct TimelineFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Time for loops on fakes: it moves only when the loop waits, and then
// straight to the next thing that happens: the wait's deadline, the next
// byte of the fake port, or an event the test put on the timeline (a key, a
// failure, a look at the screen). The wall clock runs with it from 14:03:07
// on 22 December 2026, an hour ahead of UTC.
class FakeTimeline : public InputWait, public WallClock {
 public:
  using Ms = std::chrono::milliseconds;
  static constexpr std::chrono::seconds kHorizon{3600};
  static constexpr int kMostWaitsAtOneTime = 1000;

  explicit FakeTimeline(FakeSerialPort* port = nullptr) : port_(port) {
    if (port_ != nullptr) port_->clock = [this] { return now_; };
  }

  Time now() override { return now_; }
  LocalTime local_now() override {
    return {wall_start_.utc + std::chrono::duration_cast<Ms>(now_ - start_), wall_start_.offset};
  }

  void wait_any(std::optional<Time> deadline, Watch watch) override {
    std::optional<Time> next = deadline;
    if (port_ != nullptr && watch == Watch::kKeysAndLine) next = earliest(next, port_->next_arrival());
    if (!events_.empty()) next = earliest(next, events_.begin()->first);
    if (!next) throw TimelineFault("the loop waits for input that never comes");
    if (*next - start_ > kHorizon) throw TimelineFault("the loop waits past the test's horizon");
    if (*next > now_) {
      now_ = *next;
      waits_at_this_time_ = 0;
    } else if (++waits_at_this_time_ > kMostWaitsAtOneTime) {
      throw TimelineFault("the loop waits again and again without time moving: it spins");
    }
    ++waits_;
    run_due_events();
  }

  // Runs `event` once the time has come to `after` the start.
  void at(Ms after, std::function<void()> event) { events_.emplace(start_ + after, std::move(event)); }
  Ms elapsed() const { return std::chrono::duration_cast<Ms>(now_ - start_); }
  int waits() const { return waits_; }
  Time start() const { return start_; }

  LocalTime wall_start_{std::chrono::sys_days(std::chrono::December / 22 / 2026) + std::chrono::hours(13) +
                            std::chrono::minutes(3) + std::chrono::seconds(7),
                        std::chrono::minutes(60)};

 private:
  static std::optional<Time> earliest(std::optional<Time> a, std::optional<Time> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
  }
  void run_due_events() {
    while (!events_.empty() && events_.begin()->first <= now_) {
      const std::function<void()> event = std::move(events_.begin()->second);
      events_.erase(events_.begin());
      event();
    }
  }

  FakeSerialPort* port_;
  Time start_ = Time{} + std::chrono::hours(1);
  Time now_ = start_;
  std::multimap<Time, std::function<void()>> events_;
  int waits_ = 0;
  int waits_at_this_time_ = 0;
};

}  // namespace pelm
