#include "history_pg/pg_connection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

#include "common/error.h"
#include "common/steps.h"

namespace pelm {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& url, std::string reason) {
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  // The server's words may run over lines; the message line has one.
  for (char& c : reason) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  ErrorDetail detail;
  detail.what = what;
  detail.subject = url;
  detail.subject_kind = ErrorDetail::Subject::kDevice;
  detail.reason = reason;
  Error error(kDeviceIoError, detail);
  error.set_step(step::kPlantDatabase);
  throw error;
}

struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

}  // namespace

bool is_postgres_url(std::string_view url) {
  return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

void check_postgres_url(std::string_view url) {
  ErrorDetail detail;
  detail.what = "cannot use database URL";
  detail.advice = "Give postgresql://USER@HOST/DATABASE and the password in PGPASSWORD or the password file";
  if (!is_postgres_url(url)) {
    detail.reason = "it does not begin with postgresql://";
    throw Error(kIllegalFunctionCall, detail);
  }
  const std::string_view rest = url.substr(url.find("://") + 3);
  const auto at = rest.find('@');
  const bool has_password = (at != std::string_view::npos && rest.substr(0, at).find(':') != std::string_view::npos) ||
                            url.find("password=") != std::string_view::npos;
  if (has_password) {
    detail.reason = "a password does not belong in the URL";
    throw Error(kIllegalFunctionCall, detail);
  }
}

PgConnection::PgConnection(const std::string& url) : url_(url) {
  check_postgres_url(url);
  conn_ = PQconnectdb(url.c_str());
  if (conn_ == nullptr) fail("cannot connect to", url_, "out of memory");
  if (PQstatus(conn_) != CONNECTION_OK) {
    const std::string reason = PQerrorMessage(conn_);
    PQfinish(conn_);
    conn_ = nullptr;
    fail("cannot connect to", url_, reason);
  }
  // The plant's messages in the server's words, but no notices on stderr.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
  if (conn_ != nullptr) PQfinish(conn_);
}

void PgConnection::exec(const std::string& sql) {
  Result r(PQexec(conn_, sql.c_str()));
  const auto status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    fail("cannot write to", url_, PQerrorMessage(conn_));
  }
}

PgConnection::Params::Params(const std::vector<PgParam>& params) {
  for (const PgParam& p : params) {
    values.push_back(p.null ? nullptr : p.value.data());
    lengths.push_back(static_cast<int>(p.value.size()));
    formats.push_back(p.binary ? 1 : 0);
  }
}

namespace {

std::vector<std::string> cells_of(const PGresult* r, int row) {
  std::vector<std::string> cells;
  for (int col = 0; col < PQnfields(r); ++col) {
    cells.emplace_back(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
  }
  return cells;
}

}  // namespace

PgRows PgConnection::query(const std::string& sql, const std::vector<PgParam>& params, long* affected) {
  const Params p(params);
  Result r(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, p.values.data(), p.lengths.data(),
                        p.formats.data(), 0));
  const auto status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail("cannot use", url_, PQerrorMessage(conn_));
  if (affected != nullptr) *affected = std::strtol(PQcmdTuples(r.get()), nullptr, 10);
  PgRows rows;
  for (int row = 0; row < PQntuples(r.get()); ++row) rows.push_back(cells_of(r.get(), row));
  return rows;
}

void PgConnection::for_each_row(const std::string& sql, const std::vector<PgParam>& params,
                                FunctionRef<void(const std::vector<std::string>&)> take) {
  const Params p(params);
  if (PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, p.values.data(),
                        p.lengths.data(), p.formats.data(), 1) == 0 ||
      PQsetSingleRowMode(conn_) == 0) {
    fail("cannot use", url_, PQerrorMessage(conn_));
  }
  // Every result of the statement is taken, even after a failure, or the
  // connection would refuse the next one.
  std::string failure;
  for (Result r(PQgetResult(conn_)); r; r.reset(PQgetResult(conn_))) {
    const auto status = PQresultStatus(r.get());
    if (status == PGRES_SINGLE_TUPLE) {
      try {
        take(cells_of(r.get(), 0));
      } catch (...) {
        while (Result rest{PQgetResult(conn_)}) {
        }
        throw;
      }
    } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && failure.empty()) {
      failure = PQresultErrorMessage(r.get());
    }
  }
  if (!failure.empty()) fail("cannot read", url_, failure);
}

}  // namespace pelm
