#pragma once

#include <memory>
#include <string>

#include "station/history_store.h"

namespace pelm::history {

class Database;

// The history in a SQLite file (migrations/ holds its schema). The file is
// made on first use, and brought up to the schema this pelm knows; a file
// of a newer schema is refused rather than misread. Write-ahead logging
// with full syncs: once add_inspection() returns, the inspection survives a
// kill or a power cut, and a kill at any moment leaves the file whole.
class SqliteHistoryStore final : public station::HistoryStore {
 public:
  explicit SqliteHistoryStore(const std::string& path);
  ~SqliteHistoryStore() override;

  station::Reference add_reference(const station::Reference& reference) override;
  std::optional<station::Reference> reference(const station::ReferenceKey& key) override;
  std::vector<station::Reference> references() override;

  station::Inspection add_inspection(const station::Inspection& inspection) override;
  std::optional<station::Inspection> inspection(std::int64_t id) override;
  std::optional<station::Inspection> inspection_by_uid(const std::string& uid) override;
  void for_each_inspection(const station::HistoryFilter& filter,
                           FunctionRef<void(const station::Inspection&)> take) override;
  std::vector<station::VersionStats> stats(const station::HistoryFilter& filter) override;

  // From now on every inspection stored also waits for the plant's broker
  // in the outbox (history/sqlite_outbox.h), added in the transaction that
  // stores it, so that none is stored and then forgotten by the plant.
  void keep_for_plant() { keep_for_plant_ = true; }

  // The outbox: the inspections waiting with numbers above `after`, oldest
  // first, at most `limit`; one the broker has taken; how many wait.
  std::vector<station::Inspection> waiting_for_plant(std::int64_t after, std::size_t limit);
  void taken_by_plant(std::int64_t id);
  // Puts the inspections the plant has taken that were decided at or after
  // `utc_ms` back in the outbox, the newest `limit` of them; returns the
  // newest one's number, 0 when none.
  std::int64_t send_again_from(std::int64_t utc_ms, std::size_t limit);
  std::size_t count_waiting_for_plant();

  // The schema version the file is at.
  int schema_version();
  // SQLite's own check of the whole file: "ok", or what it found wrong.
  std::string integrity_check();

 private:
  struct Statements;
  std::unique_ptr<Database> db_;
  std::unique_ptr<Statements> statements_;
  bool keep_for_plant_ = false;
};

}  // namespace pelm::history
