/*
 * Holds reports in two maps, waiting and sent. mark_sent() moves a report to the second, and
 * send_again_from() moves it back under its old key, so it regains its place in the order.
 */
#pragma once

#include <algorithm>
#include <map>

#include "sparkplug/outbox.h"

namespace pelm {

// An outbox in memory, keyed in the order inspections are added.
class MemoryOutbox : public sparkplug::Outbox {
 public:
  std::int64_t add(sparkplug::InspectionReport report) {
    entries_[++last_key_] = std::move(report);
    return last_key_;
  }
  std::vector<Entry> waiting(std::int64_t after, std::size_t limit) override {
    std::vector<Entry> out;
    // `after` itself is left out: with keys 1, 2 and 3, waiting(1, 1) gives key 2.
    for (auto it = entries_.upper_bound(after); it != entries_.end() && out.size() < limit; ++it) {
      out.push_back({it->first, it->second});
    }
    return out;
  }
  void mark_sent(std::int64_t key) override {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return;
    sent_.insert(*it);
    entries_.erase(it);
  }
  std::size_t count_waiting() override { return entries_.size(); }
  std::int64_t send_again_from(std::int64_t time_ms, std::size_t limit) override {
    std::size_t moved = 0;
    std::int64_t newest = 0;
    // Goes from the highest key down, so `limit` cuts off the lowest keys.
    for (auto it = sent_.rbegin(); it != sent_.rend() && moved < limit;) {
      if (it->second.time_ms < time_ms) {
        ++it;
        continue;
      }
      entries_.insert(*it);
      newest = std::max(newest, it->first);
      // next(it).base() points at the element `it` shows; erase() returns its successor, which
      // reversed shows the next lower key.
      it = std::make_reverse_iterator(sent_.erase(std::next(it).base()));
      ++moved;
    }
    return newest;
  }

 private:
  std::map<std::int64_t, sparkplug::InspectionReport> entries_;
  std::map<std::int64_t, sparkplug::InspectionReport> sent_;
  std::int64_t last_key_ = 0;
};

}  // namespace pelm
