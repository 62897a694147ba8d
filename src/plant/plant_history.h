#pragma once

#include <string>

#include "plant/plant_store.h"
#include "station/history_store.h"

namespace pelm::plant {

// The plant's history as `pelm history` reads a station's: the same list
// through the same filters, each inspection with its station. The plant
// keeps no references and stores only what its collector takes, so it has
// no references to give, and stats, single inspections and writes raise
// pelm::Error naming the database.
class PlantHistory final : public station::HistoryStore {
 public:
  // `name` names the database in messages (a URL holds no password).
  PlantHistory(PlantInspections& inspections, std::string name);

  station::Reference add_reference(const station::Reference& reference) override;
  std::optional<station::Reference> reference(const station::ReferenceKey& key) override;
  std::vector<station::Reference> references() override;

  station::Inspection add_inspection(const station::Inspection& inspection) override;
  std::optional<station::Inspection> inspection(std::int64_t id) override;
  std::optional<station::Inspection> inspection_by_uid(const std::string& uid) override;
  void for_each_inspection(const station::HistoryFilter& filter,
                           FunctionRef<void(const station::Inspection&)> take) override;
  std::vector<station::VersionStats> stats(const station::HistoryFilter& filter) override;

 private:
  [[noreturn]] void refuse(const std::string& what) const;

  PlantInspections& inspections_;
  std::string name_;
};

}  // namespace pelm::plant
