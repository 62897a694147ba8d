#pragma once

#include <span>
#include <string>

#include "history_pg/pg_connection.h"
#include "plant/plant_sql.h"
#include "plant/plant_store.h"

namespace pelm {

// The plant's history in PostgreSQL: the station's inspections table, as
// plain as the station keeps it, with the group and whether an inspection
// waited at its station; and the table of stations (plant/plant_schema.h).
// The schema is made or brought up to date when the store opens.
class PgPlantStore final : public plant::PlantDatabase {
 public:
  explicit PgPlantStore(const std::string& url);

  std::size_t write(const std::vector<plant::CollectedInspection>& inspections,
                    const std::vector<plant::StationEvent>& events) override;
  std::vector<plant::StationRow> stations() override;
  std::optional<std::int64_t> newest_inspection_ms(const std::string& group, const std::string& station) override;
  void for_each_inspection(const station::HistoryFilter& filter,
                           FunctionRef<void(const station::Inspection&)> take) override;

  // The inspections stored, oldest first: station, uid, part id, historical
  // ("t"/"f"), and milliseconds from the verdict to the row's commit.
  PgRows inspection_rows();

 private:
  void migrate();
  // Returns how many of the batch were new.
  std::size_t add(std::span<const plant::CollectedInspection> batch);
  void apply(const plant::StationEvent& event);

  std::string url_;
  PgConnection db_;
  plant::StationStatements statements_;
};

}  // namespace pelm
