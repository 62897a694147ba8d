/*
 * Exercises the history store on real files in a temporary folder, partly by reading or altering
 * the file behind the store's back. A raw SQLite connection does that, and only while no store has
 * the file open; a fresh store then shows what it makes of the result. The tests go from a new
 * file and its reopening, through files that must be refused, to a file taken back to schema 1 and
 * upgraded.
 */
#include "history/sqlite_history_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>

#include "common/error.h"
#include "history/migrations.h"
#include "station/uid.h"
#include "support/temp_folder.h"

namespace pelm::history {
namespace {

using station::Reference;

Reference sample_reference() {
  RawFrame part{};
  part.fill(9);
  return station::build_reference("bracket", {part, part}, {}, {});
}

// A statement run on the file from outside the store.
std::string sql_answer(const std::string& path, const std::string& sql) {
  // Returns the first column of the last row, since each row overwrites the answer. A NULL, or a
  // statement without rows such as DROP TABLE, gives an empty string.
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  std::string answer;
  sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "";
        // Zero lets sqlite3_exec go on to the next row; any other value would abort the statement.
        return 0;
      },
      &answer, nullptr);
  sqlite3_close(db);
  return answer;
}

TEST(SqliteHistoryStore, MadeOnFirstUseAtTheSchemaOfThisPelmWithWriteAheadLogging) {
  const testing::TempFolder folder("pelm-sqlite");
  const std::string path = folder.file("pelm.db");
  {
    SqliteHistoryStore store(path);
    // Compared with the number of migrations, so a new migration needs no change here.
    EXPECT_EQ(store.schema_version(), static_cast<int>(migrations().size()));
    store.add_reference(sample_reference());
  }
  // SQLite records write-ahead logging in the file itself, so a plain connection that never asked
  // for it still reports it.
  EXPECT_EQ(sql_answer(path, "PRAGMA journal_mode"), "wal");
  SqliteHistoryStore reopened(path);
  EXPECT_EQ(reopened.references().size(), 1U);
  EXPECT_EQ(reopened.integrity_check(), "ok");
}

TEST(SqliteHistoryStore, RefusesAFileItCannotReadAsItsHistory) {
  const testing::TempFolder folder("pelm-sqlite");
  const std::string newer = folder.file("newer.db");
  { SqliteHistoryStore store(newer); }
  // 99 only has to stay above the number of migrations; the expected message below repeats it.
  sql_answer(newer, "PRAGMA user_version = 99");
  const std::string text = folder.file("notes.db");
  std::ofstream(text) << "these are notes, not a database, and long enough to show it\n";
  // SQLite opens by name: the history is checked as every file written is.
  const std::string fifo = folder.file("fifo.db");
  // Asserted, because without the pipe the last case would meet a name that does not exist, not a
  // file of the wrong kind.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path, words;
  } cases[] = {
      {newer, "a newer pelm made it (schema 99"},
      {text, "no SQLite database"},
      {folder.file("no-such-folder/pelm.db"), "cannot open the history"},
      {fifo, "not a regular file"},
  };
  for (const Case& c : cases) {
    try {
      SqliteHistoryStore store(c.path);
      // The read sits inside the try as well, so a refusal counts whether it comes on opening or
      // on first use.
      store.references();
      ADD_FAILURE() << c.path << " was taken";
    } catch (const Error& e) {
      // The message must give both the reason and the path, so that whoever reads it knows which
      // file is meant.
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
    }
  }
}


TEST(SqliteHistoryStore, AnOlderSchemaIsBroughtUpWithItsInspectionsCounted) {
  const testing::TempFolder folder("pelm-sqlite");
  const std::string path = folder.file("pelm.db");
  std::vector<station::VersionStats> before;
  {
    SqliteHistoryStore store(path);
    const Reference reference = store.add_reference(sample_reference());
    station::UidMaker uids(2);
    // Twenty inspections five hours apart: i = 0, 3, ... 18 fail, which makes 7 fails and 13
    // passes. The contact areas cycle through 0.30 to 0.33, so the spread is not zero.
    for (int i = 0; i < 20; ++i) {
      station::Inspection inspection;
      inspection.uid = uids.next();
      inspection.time.utc += std::chrono::hours(5 * i);
      inspection.reference = reference.key();
      inspection.verdict = i % 3 == 0 ? station::Verdict::kFail : station::Verdict::kPass;
      inspection.figures.contact_area = 0.3F + 0.01F * static_cast<float>(i % 4);
      store.add_inspection(inspection);
    }
    before = store.stats({});
  }
  // As the first schema left it: no totals.
  sql_answer(path, "DROP TABLE inspection_totals");
  sql_answer(path, "DROP TABLE plant_outbox");
  sql_answer(path, "DROP TABLE plant_sent");
  // What later migrations add has to be gone before they run again, since a plain CREATE TABLE or
  // ADD COLUMN fails on a name that exists. A new migration that adds a table or column needs its
  // removal here too.
  for (const char* column : {"force_newtons", "peak_kpa", "centre_row", "centre_col", "calibration"}) {
    sql_answer(path, std::string("ALTER TABLE inspections DROP COLUMN ") + column);
  }
  // The store goes by this number: without setting it back, the next open would take the file as
  // current and upgrade nothing.
  sql_answer(path, "PRAGMA user_version = 1");
  SqliteHistoryStore store(path);
  EXPECT_EQ(store.schema_version(), static_cast<int>(migrations().size()));
  const std::vector<station::VersionStats> after = store.stats({});
  ASSERT_EQ(after.size(), 1U);
  EXPECT_EQ(after[0].count, before[0].count);
  EXPECT_EQ(after[0].passes, before[0].passes);
  // The counts must match exactly, but totals rebuilt from the rows may be summed differently, so
  // mean and spread get a small tolerance.
  EXPECT_NEAR(after[0].area.mean, before[0].area.mean, 1e-9);
  EXPECT_NEAR(after[0].area.spread, before[0].area.spread, 1e-9);
  EXPECT_EQ(store.integrity_check(), "ok");
}

}  // namespace
}  // namespace pelm::history
