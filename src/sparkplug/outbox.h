#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sparkplug/inspection_report.h"

namespace pelm::sparkplug {

// The inspections a station has stored that the broker has not yet taken,
// kept where the station keeps its history so that they outlive the
// program. Keys grow with the order the inspections were made in.
class Outbox {
 public:
  struct Entry {
    std::int64_t key = 0;
    InspectionReport report;
  };

  virtual ~Outbox() = default;
  // The oldest waiting inspections with keys above `after`, at most `limit`.
  virtual std::vector<Entry> waiting(std::int64_t after, std::size_t limit) = 0;
  // The broker has the inspection: it waits no more.
  virtual void mark_sent(std::int64_t key) = 0;
  virtual std::size_t count_waiting() = 0;
  // The plant asks again for what it may have lost: the inspections the
  // broker has taken that were decided at or after `time_ms` wait again,
  // the newest `limit` of them. Returns the newest key that waits again,
  // 0 when none does.
  virtual std::int64_t send_again_from(std::int64_t time_ms, std::size_t limit) = 0;
};

// The outbox of a node that keeps no inspections: the live view's or a
// recording's, which only send frames as they come.
class NoOutbox final : public Outbox {
 public:
  std::vector<Entry> waiting(std::int64_t, std::size_t) override { return {}; }
  void mark_sent(std::int64_t) override {}
  std::size_t count_waiting() override { return 0; }
  std::int64_t send_again_from(std::int64_t, std::size_t) override { return 0; }
};

}  // namespace pelm::sparkplug
