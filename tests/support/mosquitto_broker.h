#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/server_process.h"
#include "support/tls_files.h"

namespace pelm::testing {

// A mosquitto broker of the test's own on 127.0.0.1 and a free port, its
// configuration and saved state in a temporary folder. Stopped and started
// again, it keeps its port and what it had saved (kept sessions and their
// queued messages), as a plant's broker does across a restart.
class MosquittoBroker {
 public:
  struct Login {
    std::string user;
    std::string password;
  };
  // With a login, only that user gets in.
  explicit MosquittoBroker(std::optional<Login> login = std::nullopt);
  ~MosquittoBroker();

  // Blocks until the broker accepts connections; false (with its log in
  // log()) when it did not come up.
  bool start();
  // Ends it the way an administrator does, saving its state.
  void stop();
  // Ends it at once, saving nothing since the last save.
  void kill();

  // A second listener, before start(): TLS with the broker's certificate,
  // and only for a client whose certificate the same authority signed.
  void listen_with_tls(const TlsFiles& files);

  int port() const { return port_; }
  int tls_port() const { return tls_port_; }
  std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
  std::string log();

 private:
  TempFolder folder_{"pelm-broker"};
  int port_ = 0;
  int tls_port_ = 0;
  std::unique_ptr<ServerProcess> process_;
  std::string last_log_;
};

}  // namespace pelm::testing
