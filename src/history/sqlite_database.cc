/*
 * Wraps the SQLite C interface in owning types and turns bad results into an Error that names the
 * history's path. A Database opens the file and holds the handle; Statement and Transaction keep a
 * reference to the Database, so it must outlive their use. Calls that check a result hand a bad
 * one to Database::fail, which picks the code and words the message. A Statement is bound, stepped
 * until done, and reset before it is bound again.
 */
#include "history/sqlite_database.h"

#include <sqlite3.h>

#include <chrono>

#include "common/error.h"
#include "files/database_file.h"

namespace pelm::history {
namespace {

// Another program writing the same history (a station while `pelm history`
// reads) holds its lock for one commit; this is far longer.
constexpr std::chrono::milliseconds kLockWait{10000};

// The low byte of a result is its primary code. SQLITE_READONLY_DIRECTORY, 1544 or 0x608, becomes
// 8, which is SQLITE_READONLY, and so counts as permission denied.
int code_of(int result) {
  switch (result & 0xFF) {
    case SQLITE_FULL:
      return kDiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kPermissionDenied;
    default:
      return kPathFileAccessError;
  }
}

}  // namespace

Database::Database(const std::string& path) : path_(path) {
  // SQLite opens and writes by name: the name is checked as every file the
  // program writes, and SQLite is given the file itself, links resolved, so
  // that its own refusal of a link stands for the last step.
  const DatabaseFile file(path, "cannot open the history");
  // Without SQLITE_OPEN_CREATE SQLite makes no file, so one must exist by now. NOMUTEX leaves out
  // SQLite's own locking: two threads must not use this connection at the same time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  const int result = sqlite3_open_v2(file.path().c_str(), &db_, flags, nullptr);
  // A handle is made even when the open fails; no destructor runs for a
  // constructor that throws, so it is let go here.
  try {
    if (result != SQLITE_OK) fail(result, "cannot open the history");
    file.confirm();
  } catch (...) {
    // Closed only here, because fail reads its message from this handle.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, static_cast<int>(kLockWait.count()));
}

// With close_v2 a handle that still has unfinalized statements lives on until the last of them is
// finalized.
Database::~Database() { sqlite3_close_v2(db_); }

void Database::fail(int result, std::string_view what) const {
  // The message is that of the connection's latest call, so fail must come before another call can
  // replace it. With no handle the text comes from the code alone.
  std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
  if ((result & 0xFF) == SQLITE_NOTADB) reason = "it is no SQLite database";
  throw Error(code_of(result), ErrorDetail{std::string(what), path_, ErrorDetail::Subject::kFile, reason, {}});
}

// The copy gives sqlite3_exec the closing zero that a view may lack. It runs all statements in the
// text, one after another, and stops at the first that fails.
void Database::execute(std::string_view sql) {
  const std::string text(sql);
  const int result = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) fail(result, "cannot use the history");
}

std::int64_t Database::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

bool Database::has_table(std::string_view name) {
  Statement query(*this, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
  query.bind(1, name);
  return query.step();
}

bool Database::has_tables() {
  Statement query(*this, "SELECT 1 FROM sqlite_schema WHERE type = 'table'");
  return query.step();
}

Statement::Statement(Database& db, std::string_view sql) : db_(db) {
  // The length is passed, so the view needs no closing zero. Only the first statement in the text
  // is compiled.
  const int result = sqlite3_prepare_v3(db.handle(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                        &statement_, nullptr);
  if (result != SQLITE_OK) db.fail(result, "cannot read the history");
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::bind(int index, std::int64_t value) {
  const int result = sqlite3_bind_int64(statement_, index, value);
  if (result != SQLITE_OK) db_.fail(result, "cannot use the history");
  return *this;
}

Statement& Statement::bind(int index, double value) {
  const int result = sqlite3_bind_double(statement_, index, value);
  if (result != SQLITE_OK) db_.fail(result, "cannot use the history");
  return *this;
}

Statement& Statement::bind(int index, std::optional<double> value) {
  if (value) return bind(index, *value);
  const int result = sqlite3_bind_null(statement_, index);
  if (result != SQLITE_OK) db_.fail(result, "cannot use the history");
  return *this;
}

Statement& Statement::bind(int index, std::optional<std::int64_t> value) {
  if (value) return bind(index, *value);
  // NULL has no type in SQLite, so the empty cases of the other overloads share the one for
  // double.
  return bind(index, std::optional<double>{});
}

Statement& Statement::bind(int index, std::optional<std::string_view> text) {
  if (text) return bind(index, *text);
  return bind(index, std::optional<double>{});
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a caller may bind a temporary
  // string.
  const int result = sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (result != SQLITE_OK) db_.fail(result, "cannot use the history");
  return *this;
}

Statement& Statement::bind(int index, std::span<const std::uint8_t> blob) {
  const int result = sqlite3_bind_blob64(statement_, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
  if (result != SQLITE_OK) db_.fail(result, "cannot use the history");
  return *this;
}

bool Statement::step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // Ends the failed run, so the statement can be used again. The error stays on the connection,
  // where fail reads it.
  sqlite3_reset(statement_);
  db_.fail(result, "cannot use the history");
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::run_once() {
  try {
    run();
  } catch (...) {
    reset();
    throw;
  }
  reset();
}

// The result of sqlite3_reset repeats an error that step has already raised, so it is not checked.
// Bound values outlive a reset; clearing them makes a parameter that is left out next time NULL.
void Statement::reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }
double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }
bool Statement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::string Statement::text(int column) const {
  // The text is fetched before its size, so that the size is that of the UTF-8 form. NULL becomes
  // an empty string; only is_null tells the two apart.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return bytes == nullptr ? std::string() : std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::vector<std::uint8_t> Statement::blob(int column) const {
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  return bytes == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(bytes, bytes + size);
}

Transaction::Transaction(Database& db) : db_(db) { db_.execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  // Does not go through execute, which could throw: an exception leaving a destructor ends the
  // program.
  if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  db_.execute("COMMIT");
  // Reached only when COMMIT succeeded. If it threw, open_ is still true and the destructor rolls
  // back.
  open_ = false;
}

}  // namespace pelm::history
