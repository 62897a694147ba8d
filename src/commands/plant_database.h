#pragma once

#include <memory>
#include <string>

#include "commands/command.h"
#include "plant/plant_store.h"

namespace pelm {

// The plant's database a --db names: postgresql://HOST/DATABASE (libpq,
// the password from PGPASSWORD or the password file) or a SQLite file,
// made on first use.
std::unique_ptr<plant::PlantDatabase> open_plant_database(const std::string& db);

// --db of the plant's commands.
void bind_plant_db(OptionBinder& options, std::string& db);

// Raises UsageError for a --db that names no database, or a URL that holds
// a password (the message leaves it out).
void check_plant_db(const std::string& db);

// Whether the --db of `pelm history` names the plant's history rather than
// a station's: a postgresql:// URL, or a SQLite file a collector keeps.
bool is_plant_history(const std::string& db);

}  // namespace pelm
