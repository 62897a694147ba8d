#pragma once

#include <memory>
#include <string>

#include "sparkplug/outbox.h"
#include "station/inspection.h"

namespace pelm::history {

class SqliteHistoryStore;

// The station's outbox in its own history file: the inspections stored
// while the history kept them for the plant (SqliteHistoryStore::
// keep_for_plant) until the broker has acknowledged them. It opens a
// connection of its own, for the link's thread to use alone; its keys are
// the inspections' numbers, which grow in the order they were stored.
class SqliteOutbox final : public sparkplug::Outbox {
 public:
  explicit SqliteOutbox(const std::string& path);
  ~SqliteOutbox() override;

  std::vector<Entry> waiting(std::int64_t after, std::size_t limit) override;
  void mark_sent(std::int64_t key) override;
  std::size_t count_waiting() override;
  std::int64_t send_again_from(std::int64_t time_ms, std::size_t limit) override;

 private:
  std::unique_ptr<SqliteHistoryStore> store_;
};

// An inspection as it travels to the plant.
sparkplug::InspectionReport report_of(const station::Inspection& inspection);

}  // namespace pelm::history
