#pragma once

#include <memory>
#include <string>
#include <vector>

#include "history/sqlite_database.h"
#include "history_pg/pg_plant_store.h"
#include "plant_sqlite/sqlite_plant_store.h"
#include "support/postgres_server.h"
#include "support/temp_folder.h"

namespace pelm::testing {

// The plant's databases a test runs on alike, each its own: a PostgreSQL
// server in a temporary folder, or a SQLite file. Each says whether it can
// run here, opens the store, names itself as --db takes it, and answers a
// statement in the SQL both read.
class PostgresPlant {
 public:
  bool available() {
    if (!server_.start()) problem_ = "no PostgreSQL server here: " + server_.problem();
    return problem_.empty();
  }
  const std::string& problem() const { return problem_; }
  std::string db() const { return server_.url(); }
  std::unique_ptr<plant::PlantDatabase> open() { return std::make_unique<PgPlantStore>(db()); }
  std::string answer(const std::string& sql) {
    const PgRows rows = PgConnection(db()).query(sql, {});
    return rows.empty() ? "" : rows[0][0];
  }
  void execute(const std::string& sql) { PgConnection(db()).exec(sql); }

 private:
  PostgresServer server_;
  std::string problem_;
};

class SqlitePlant {
 public:
  bool available() { return true; }
  std::string problem() const { return ""; }
  std::string db() const { return path_; }
  std::unique_ptr<plant::PlantDatabase> open() { return std::make_unique<SqlitePlantStore>(path_); }
  std::string answer(const std::string& sql) {
    history::Database db(path_);
    history::Statement query(db, sql);
    return query.step() ? query.text(0) : "";
  }
  void execute(const std::string& sql) { history::Database(path_).execute(sql); }

 private:
  TempFolder folder_{"pelm-plant-db"};
  std::string path_ = folder_.file("plant.db");
};

// The inspections the filter takes, oldest first, all at once.
inline std::vector<station::Inspection> inspections_in(plant::PlantInspections& store,
                                                       const station::HistoryFilter& filter = {}) {
  std::vector<station::Inspection> found;
  store.for_each_inspection(filter, [&](const station::Inspection& i) { found.push_back(i); });
  return found;
}

}  // namespace pelm::testing
