#pragma once

#include <string>
#include <vector>

#include "support/server_process.h"

namespace pelm::testing {

// A PostgreSQL server of the test's own: a cluster made by initdb in a
// temporary folder, started by pg_ctl listening on a Unix socket in that
// folder and on no network address. Run as root, the server runs as
// nobody, as PostgreSQL insists.
class PostgresServer {
 public:
  // `settings`: the server's own, as name=value (track_commit_timestamp=on).
  explicit PostgresServer(std::vector<std::string> settings = {});
  ~PostgresServer();

  // Blocks until the server accepts connections; false with the reason in
  // problem() when it cannot run here.
  bool start();
  void stop();
  const std::string& problem() const { return problem_; }
  std::string url() const { return "postgresql:///postgres?host=" + folder_.path().string() + "&user=pelm"; }

 private:
  std::vector<std::string> as_owner(std::vector<std::string> argv) const;

  TempFolder folder_{"pelm-pg"};
  std::vector<std::string> settings_;
  std::string pg_ctl_;
  bool made_ = false;
  bool running_ = false;
  std::string problem_;
};

}  // namespace pelm::testing
