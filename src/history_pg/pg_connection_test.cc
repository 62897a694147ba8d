#include "history_pg/pg_connection.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "support/temp_folder.h"

namespace pelm {
namespace {

// The store's contract, shared with the SQLite file, is tested in
// plant/plant_store_test.cc; here what is the server's alone.
TEST(PgConnection, RefusesAPasswordInTheUrlAndNamesTheDatabaseThatIsNotThere) {
  for (const char* url : {"postgresql://pelm:secret@host/plant", "postgresql://host/plant?password=secret",
                          "mysql://host/plant"}) {
    try {
      check_postgres_url(url);
      ADD_FAILURE() << url;
    } catch (const Error& error) {
      EXPECT_EQ(error.message().find("secret"), std::string::npos) << error.message();
    }
  }
  testing::TempFolder empty("pelm-nopg");
  try {
    PgConnection db("postgresql:///plant?host=" + empty.path().string());
    ADD_FAILURE() << "connected to nothing";
  } catch (const Error& error) {
    EXPECT_NE(error.message().find("cannot connect to postgresql:///plant"), std::string::npos) << error.message();
  }
}

}  // namespace
}  // namespace pelm
