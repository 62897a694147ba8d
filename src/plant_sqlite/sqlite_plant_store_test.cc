// What is the SQLite file's alone; the store's contract, shared with
// PostgreSQL, is tested in plant/plant_store_test.cc.
#include "plant_sqlite/sqlite_plant_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/error.h"
#include "fakes/inspection_reports.h"
#include "history/sqlite_history_store.h"
#include "support/temp_folder.h"

namespace pelm {
namespace {

// Passes only when `open` throws pelm::Error with `words` somewhere in its message; an exception
// of another type goes on to the test framework.
void expect_refused(const std::function<void()>& open, const std::string& words) {
  try {
    open();
    ADD_FAILURE() << "taken; expected: " << words;
  } catch (const Error& e) {
    EXPECT_NE(e.message().find(words), std::string::npos) << e.message();
  }
}

// Opens each kind of file as the other, then as its own kind again, to show that a refused open
// changed nothing that matters to its owner.
TEST(SqlitePlantStore, AStationsHistoryAndAPlantsAreToldApartAndNeitherIsMadeIntoTheOther) {
  const testing::TempFolder folder("pelm-plant-sqlite");
  const std::string station = folder.file("pelm.db"), plant = folder.file("plant.db");
  { history::SqliteHistoryStore made(station); }
  // The store is a temporary, closed at the end of the statement, so the later opens find the
  // inspection on disk and not in a store still open.
  SqlitePlantStore(plant).write({{"pelm", "line-3", false, sample_report(1)}}, {});

  EXPECT_FALSE(holds_plant_history(station));
  EXPECT_TRUE(holds_plant_history(plant));
  EXPECT_FALSE(holds_plant_history(folder.file("new.db")));  // made empty, for a station to take
  expect_refused([&] { SqlitePlantStore store(station); }, "no plant's history");
  expect_refused([&] { history::SqliteHistoryStore store(plant); }, "no station's history");
  // Each is left as it was.
  EXPECT_NO_THROW(history::SqliteHistoryStore{station});
  std::size_t listed = 0;
  SqlitePlantStore(plant).for_each_inspection({}, [&](const station::Inspection&) { ++listed; });
  EXPECT_EQ(listed, 1U);
}

// A FIFO stands in for any path that is no plain file. Both ways in are tried, since
// holds_plant_history() opens the database without the store.
TEST(SqlitePlantStore, ItsFileIsOpenedAsTheStationsIs) {
  const testing::TempFolder folder("pelm-plant-sqlite");
  const std::string fifo = folder.file("plant.db");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  expect_refused([&] { SqlitePlantStore store(fifo); }, "not a regular file");
  expect_refused([&] { holds_plant_history(fifo); }, "not a regular file");
}

}  // namespace
}  // namespace pelm
