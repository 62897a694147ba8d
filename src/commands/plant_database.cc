/*
 * Chooses between PostgreSQL and SQLite by asking is_postgres_url about the --db text, the same
 * test in check_plant_db and open_plant_database, so a text is checked as the kind it will be
 * opened as.
 */
#include "commands/plant_database.h"

#include "common/error.h"
#include "history_pg/pg_connection.h"
#include "history_pg/pg_plant_store.h"
#include "plant_sqlite/sqlite_plant_store.h"

namespace pelm {

std::unique_ptr<plant::PlantDatabase> open_plant_database(const std::string& db) {
  if (is_postgres_url(db)) return std::make_unique<PgPlantStore>(db);
  return std::make_unique<SqlitePlantStore>(db);
}

void bind_plant_db(OptionBinder& options, std::string& db) {
  options.value("--db", db, "DB", "the plant's database: postgresql://HOST/DB or a SQLite file", "a database");
}

void check_plant_db(const std::string& db) {
  if (db.empty()) {
    throw UsageError("--db needs the plant's database: postgresql://HOST/DATABASE or a SQLite file");
  }
  // A SQLite path is only required not to be empty; trouble with the file itself shows when it is
  // opened.
  if (!is_postgres_url(db)) return;
  try {
    check_postgres_url(db);
  } catch (const Error& error) {
    throw UsageError("--db: " + error.message());
  }
}

// The URL test comes first, so holds_plant_history is asked about file paths only.
bool is_plant_history(const std::string& db) { return is_postgres_url(db) || holds_plant_history(db); }

}  // namespace pelm
