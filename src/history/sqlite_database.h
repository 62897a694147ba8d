#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pelm::history {

// A SQLite database file, open for reading and writing. Every failure
// raises pelm::Error with the code the operator reads (61 full, 70 refused,
// 75 otherwise) and a message that names the file.
class Database {
 public:
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs statements that take no parameters and return no rows.
  void execute(std::string_view sql);
  [[noreturn]] void fail(int result, std::string_view what) const;
  sqlite3* handle() const { return db_; }
  const std::string& path() const { return path_; }
  std::int64_t last_insert_id() const;
  int changes() const;
  // Whether the file holds a table of that name; whether it holds any.
  bool has_table(std::string_view name);
  bool has_tables();

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
};

// One prepared statement, run again and again: bind, step through rows,
// reset.
class Statement {
 public:
  Statement(Database& db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1, as in SQL.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::span<const std::uint8_t> blob);
  // NULL where there is no value.
  Statement& bind(int index, std::optional<double> value);
  Statement& bind(int index, std::optional<std::int64_t> value);
  Statement& bind(int index, std::optional<std::string_view> text);
  // True while there is a row to read; false once the statement is done.
  bool step();
  // Steps once, for a statement that returns no rows.
  void run();
  // Runs it and makes it ready for its next use, failed or not: for a
  // statement prepared once and run again and again.
  void run_once();
  void reset();

  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  std::vector<std::uint8_t> blob(int column) const;
  bool is_null(int column) const;

 private:
  Database& db_;
  sqlite3_stmt* statement_ = nullptr;
};

// A transaction that is rolled back unless committed, so that a failure
// half-way leaves nothing behind. BEGIN IMMEDIATE takes the write lock at
// once, so that two writers wait for each other instead of failing later.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace pelm::history
