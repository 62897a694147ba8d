#pragma once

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
    for (auto it = entries_.upper_bound(after); it != entries_.end() && out.size() < limit; ++it) {
      out.push_back({it->first, it->second});
    }
    return out;
  }
  void mark_sent(std::int64_t key) override { entries_.erase(key); }
  std::size_t count_waiting() override { return entries_.size(); }

 private:
  std::map<std::int64_t, sparkplug::InspectionReport> entries_;
  std::int64_t last_key_ = 0;
};

}  // namespace pelm
