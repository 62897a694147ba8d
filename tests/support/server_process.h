#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace pelm::testing {

// A server program the test starts itself (a broker, a database), its
// standard output and error read by a thread of their own into a log, so
// that the server never stalls on a full pipe and the test can wait for a
// line it prints.
class ServerProcess {
 public:
  // argv[0] is looked up on PATH.
  explicit ServerProcess(std::vector<std::string> argv);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Blocks until the log holds `text` (false when the program ended first,
  // or after a guard of 60 s).
  bool wait_for(const std::string& text);
  // Sends `sig` and waits for the end; returns the exit status, or 128 +
  // the signal that ended it.
  int stop(int sig);
  // Waits for the program's own end; its exit status, as stop's.
  int wait_for_end();
  std::string log();
  bool running();
  pid_t pid() const { return pid_; }

 private:
  void read_output(int fd);

  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string log_;
  bool ended_ = false;
};

// Runs `argv` to its end; returns its exit status and puts what it printed in
// `output`.
int run_to_end(std::vector<std::string> argv, std::string* output = nullptr);

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
int free_loopback_port();

// A port on 127.0.0.1 that refuses every connection for as long as this
// lives: it is bound and never listened on, so no other test's server can
// take it meanwhile (as one could a port that a stopped server let go).
class RefusingLoopbackPort {
 public:
  RefusingLoopbackPort();
  ~RefusingLoopbackPort();
  RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
  RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace pelm::testing
