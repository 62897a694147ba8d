/*
 * Writes a mosquitto configuration into a temporary folder and runs the broker on it as a child
 * process. The constructor fixes the port and the login rules, listen_with_tls adds to the same
 * file, and start hands that file to a new process. stop and kill move the ended process's log
 * into last_log_, so log() covers earlier runs as well as the current one.
 */
#include "support/mosquitto_broker.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <stdexcept>

#include "support/unprivileged_scope.h"

namespace pelm::testing {
namespace {

// Run as root, the broker gives its privileges up for this user, which must
// own the folder it saves in.
constexpr const char* kUnprivilegedUser = "nobody";

// Does nothing unless run as root: only then does the broker change user, and its folder and files
// have to change owner with it.
void hand_over(const std::string& path) {
  if (::geteuid() == 0 && ::chown(path.c_str(), UnprivilegedScope::kNobody, UnprivilegedScope::kNobody) != 0) {
    throw std::runtime_error("cannot hand " + path + " to the broker's user");
  }
}

}  // namespace

MosquittoBroker::MosquittoBroker(std::optional<Login> login) : port_(free_loopback_port()) {
  const std::string dir = folder_.path().string();
  hand_over(dir);
  std::ofstream conf(dir + "/mosquitto.conf");
  conf << "listener " << port_ << " 127.0.0.1\n"
       << "persistence true\n"
       << "persistence_location " << dir << "/\n"
       << "max_queued_messages 1000000\n"
       << "log_dest stderr\n"
       << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
  if (::geteuid() == 0) conf << "user " << kUnprivilegedUser << "\n";
  if (login) {
    const std::string passwords = dir + "/passwords";
    std::string output;
    // -c creates the password file and -b takes the password from the command line, so nothing is
    // prompted for.
    if (run_to_end({"mosquitto_passwd", "-b", "-c", passwords, login->user, login->password}, &output) != 0) {
      throw std::runtime_error("mosquitto_passwd failed: " + output);
    }
    hand_over(passwords);
    conf << "allow_anonymous false\npassword_file " << passwords << "\n";
  } else {
    conf << "allow_anonymous true\n";
  }
}

MosquittoBroker::~MosquittoBroker() { kill(); }

void MosquittoBroker::listen_with_tls(const TlsFiles& files) {
  const std::string dir = folder_.path().string();
  // Copied into the broker's own folder, for the user it runs as to read.
  for (const auto& [from, to] : {std::pair{files.ca, "ca.pem"}, std::pair{files.server_cert, "server.pem"},
                                 std::pair{files.server_key, "server.key"}}) {
    std::filesystem::copy_file(from, dir + "/" + to, std::filesystem::copy_options::overwrite_existing);
    hand_over(dir + "/" + to);
  }
  tls_port_ = free_loopback_port();
  // Appending keeps the constructor's settings. The certificate lines must follow this listener
  // line, since mosquitto applies them to the listener named last; the plain port stays without
  // TLS.
  std::ofstream(dir + "/mosquitto.conf", std::ios::app)
      << "listener " << tls_port_ << " 127.0.0.1\n"
      << "cafile " << dir << "/ca.pem\ncertfile " << dir << "/server.pem\nkeyfile " << dir << "/server.key\n"
      << "require_certificate true\n";
}

bool MosquittoBroker::start() {
  process_ = std::make_unique<ServerProcess>(
      std::vector<std::string>{"mosquitto", "-c", folder_.path().string() + "/mosquitto.conf"});
  // Readiness is read from the broker's own log, so the log_dest and log_type lines in the
  // configuration are needed here.
  return process_->wait_for(" running");
}

void MosquittoBroker::stop() {
  if (!process_) return;
  process_->stop(SIGTERM);
  // Taken after the process has ended, to include its shutdown lines, and before reset() destroys
  // it.
  last_log_ += process_->log();
  process_.reset();
}

void MosquittoBroker::kill() {
  if (!process_) return;
  // SIGKILL cannot be caught, so the broker gets no chance to write its state.
  process_->stop(SIGKILL);
  last_log_ += process_->log();
  process_.reset();
}

std::string MosquittoBroker::log() { return last_log_ + (process_ ? process_->log() : ""); }

}  // namespace pelm::testing
