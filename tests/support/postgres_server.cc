/*
 * Runs a temporary PostgreSQL cluster through initdb and pg_ctl. start finds the programs, makes
 * the cluster the first time and starts the server; stop shuts it down, and the destructor calls
 * it. made_ outlasts a stop, so a later start finds the same data.
 */
#include "support/postgres_server.h"

#include <unistd.h>

#include <utility>

#include "support/unprivileged_scope.h"

namespace pelm::testing {
namespace {

// Debian keeps the server's programs off PATH, in the folder pg_config
// names; a PATH that has them wins.
std::string program(const std::string& name) {
  std::string found;
  // `name` goes into the shell unquoted, so it must be a plain word. Without pg_config the
  // fallback gives no usable path, which runnable() then turns down.
  if (run_to_end({"sh", "-c", "command -v " + name + " || echo \"$(pg_config --bindir)/" + name + "\""}, &found) != 0) {
    return name;
  }
  while (!found.empty() && (found.back() == '\n' || found.back() == ' ')) found.pop_back();
  return found;
}

bool runnable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

PostgresServer::PostgresServer(std::vector<std::string> settings) : settings_(std::move(settings)) {}

PostgresServer::~PostgresServer() { stop(); }

std::vector<std::string> PostgresServer::as_owner(std::vector<std::string> argv) const {
  if (::geteuid() != 0) return argv;
  const std::string id = std::to_string(UnprivilegedScope::kNobody);
  // initdb and pg_ctl refuse to run as root. The "--" keeps setpriv from reading options such as
  // -D as its own.
  argv.insert(argv.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
  return argv;
}

bool PostgresServer::start() {
  const std::string initdb = program("initdb");
  pg_ctl_ = program("pg_ctl");
  if (!runnable(initdb) || !runnable(pg_ctl_)) {
    problem_ = "initdb and pg_ctl are not there (Debian's postgresql)";
    return false;
  }
  if (::geteuid() == 0 && !runnable(program("setpriv"))) {
    problem_ = "running as root, and setpriv is missing to run the server as nobody";
    return false;
  }
  const std::string dir = folder_.path().string();
  if (::geteuid() == 0 && ::chown(dir.c_str(), UnprivilegedScope::kNobody, UnprivilegedScope::kNobody) != 0) {
    problem_ = "cannot hand the folder to nobody";
    return false;
  }
  std::string output;
  // initdb refuses a data folder that is not empty, so a restart must skip it.
  if (!made_) {
    if (run_to_end(as_owner({initdb, "-D", dir + "/data", "-U", "pelm", "--auth=trust", "-E", "UTF8", "--no-sync"}),
                   &output) != 0) {
      problem_ = "initdb failed: " + output;
      return false;
    }
    made_ = true;
  }
  // pg_ctl passes these options through a shell, which turns '' into an empty value; a setting
  // with spaces would need its own quotes.
  std::string server_options = "-k " + dir + " -c listen_addresses=''";
  for (const std::string& setting : settings_) server_options += " -c " + setting;
  if (run_to_end(as_owner({pg_ctl_, "-D", dir + "/data", "-l", dir + "/server.log", "-w", "-o", server_options, "start"}),
                 &output) != 0) {
    problem_ = "pg_ctl start failed: " + output;
    return false;
  }
  running_ = true;
  return true;
}

void PostgresServer::stop() {
  if (!running_) return;
  std::string output;
  // Fast mode disconnects clients instead of waiting for them, and -w waits for the shutdown, so
  // the server is down before the destructor removes its folder.
  run_to_end(as_owner({pg_ctl_, "-D", folder_.path().string() + "/data", "-m", "fast", "-w", "stop"}), &output);
  running_ = false;
}

}  // namespace pelm::testing
