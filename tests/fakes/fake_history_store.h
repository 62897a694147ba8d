#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "station/history_store.h"

namespace pelm::testing {

// The history in memory, as the SQLite store keeps it; `fail_next` makes
// the next write fail as a full disk would.
class FakeHistoryStore final : public station::HistoryStore {
 public:
  station::Reference add_reference(const station::Reference& reference) override;
  std::optional<station::Reference> reference(const station::ReferenceKey& key) override;
  std::vector<station::Reference> references() override;
  station::Inspection add_inspection(const station::Inspection& inspection) override;
  std::optional<station::Inspection> inspection(std::int64_t id) override;
  std::optional<station::Inspection> inspection_by_uid(const std::string& uid) override;
  void for_each_inspection(const station::HistoryFilter& filter,
                           FunctionRef<void(const station::Inspection&)> take) override;
  std::vector<station::VersionStats> stats(const station::HistoryFilter& filter) override;

  std::vector<station::Reference> stored_references;
  std::vector<station::Inspection> stored_inspections;  // in the order stored
  bool fail_next = false;

 private:
  void maybe_fail();
  std::vector<std::pair<std::string, std::int64_t>> part_numbers_;
};

}  // namespace pelm::testing
