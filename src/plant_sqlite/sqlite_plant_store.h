#pragma once

#include <memory>
#include <string>

#include "plant/plant_store.h"

namespace pelm {

namespace history {
class Database;
}

// The plant's history in a SQLite file, in the schema the plant keeps in
// PostgreSQL (plant/plant_sql.h), for a plant without a database server.
// The file is made on first use, opened through the checks of every file
// the program writes, and brought up to the schema this pelm knows; a file
// of a newer schema, or one that holds a station's history or other
// tables, is refused. Write-ahead logging with full syncs: once write()
// returns, what it stored survives a kill or a power cut.
class SqlitePlantStore final : public plant::PlantDatabase {
 public:
  explicit SqlitePlantStore(const std::string& path);
  ~SqlitePlantStore() override;

  std::size_t write(const std::vector<plant::CollectedInspection>& inspections,
                    const std::vector<plant::StationEvent>& events) override;
  std::vector<plant::StationRow> stations() override;
  std::optional<std::int64_t> newest_inspection_ms(const std::string& group, const std::string& station) override;
  void for_each_inspection(const station::HistoryFilter& filter,
                           FunctionRef<void(const station::Inspection&)> take) override;

 private:
  struct Statements;
  void migrate();
  void apply(const plant::StationEvent& event);

  std::unique_ptr<history::Database> db_;
  std::unique_ptr<Statements> statements_;
};

// Whether the SQLite file at `path` holds a plant's history, which
// `pelm history` then reads as the plant's; a file not there yet holds
// none (and is made, empty, as a station's would be).
bool holds_plant_history(const std::string& path);

}  // namespace pelm
