#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/function_ref.h"

struct pg_conn;
struct pg_result;

namespace pelm {

// postgresql://[USER@]HOST[:PORT]/DATABASE[?host=SOCKET_FOLDER...] as libpq
// reads it. A password never travels in it: libpq takes one from
// PGPASSWORD or the password file. Throws an Error (illegal function call)
// for a URL with one, or one that is no postgresql:// URL.
void check_postgres_url(std::string_view url);
bool is_postgres_url(std::string_view url);

// One text or binary parameter of a statement.
struct PgParam {
  std::string value;
  bool binary = false;
  bool null = false;
};

// The rows of a result, every value as text (an empty optional for NULL
// is not needed by the plant's queries: NULLs read as "").
using PgRows = std::vector<std::vector<std::string>>;

// A connection to a PostgreSQL server. Every failure raises an Error
// (device I/O error, step kPlantDatabase) with the server's words.
class PgConnection {
 public:
  explicit PgConnection(const std::string& url);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  void exec(const std::string& sql);
  // Returns the rows, and in `affected` how many rows an INSERT or UPDATE
  // touched.
  PgRows query(const std::string& sql, const std::vector<PgParam>& params, long* affected = nullptr);
  // Hands over the rows one at a time as the server sends them, so that a
  // long result is never held whole. Each value comes in its binary form:
  // text and bytes as they are (cast a number to text in the query); NULL
  // as "". A failure of `take` leaves the connection ready for the next
  // statement.
  void for_each_row(const std::string& sql, const std::vector<PgParam>& params,
                    FunctionRef<void(const std::vector<std::string>&)> take);

 private:
  // A statement's parameters as libpq takes them; they point into `params`.
  struct Params {
    explicit Params(const std::vector<PgParam>& params);
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
  };

  pg_conn* conn_ = nullptr;
  std::string url_;  // as shown in messages
};

}  // namespace pelm
