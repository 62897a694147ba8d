/*
 * Starts programs with their output and errors joined in one pipe and reduces the way they end to
 * one number. ServerProcess gives the read end to a thread that appends to log_ under mutex_ and
 * signals changed_, on which wait_for sleeps. stop and wait_for_end reap the child and then join
 * that thread, so the log is complete when they return. run_to_end does the same reading on the
 * calling thread. The socket helpers let the kernel pick a free loopback port.
 */
#include "support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tuple>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "support/child_environment.h"

extern char** environ;

namespace pelm::testing {
namespace {

// On success the caller owns *read_end and has to reap the returned pid; on failure both pipe ends
// are closed before the throw.
pid_t spawn_with_output(std::vector<std::string>& argv, int* read_end) {
  int pipe_fds[2];
  // O_CLOEXEC keeps these descriptors out of other children, where a stray write end would hold
  // back the end of file the readers wait for. The dup2 copies on 1 and 2 do not carry the flag.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  std::vector<char*> args = c_strings(argv);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  *read_end = pipe_fds[0];
  return pid;
}

// An exit with 3 gives 3; an end by SIGTERM (15) gives 143.
int status_of(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> argv) {
  int fd = -1;
  pid_ = spawn_with_output(argv, &fd);
  reader_ = std::thread([this, fd] { read_output(fd); });
}

ServerProcess::~ServerProcess() {
  if (running()) stop(SIGKILL);
  // Destroying a std::thread that is still joinable would terminate the test program.
  if (reader_.joinable()) reader_.join();
}

void ServerProcess::read_output(int fd) {
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
    // Locked for each chunk and not during the read, so log() and wait_for() get through while the
    // server is silent.
    std::lock_guard lock(mutex_);
    log_.append(chunk, static_cast<std::size_t>(n));
    changed_.notify_all();
  }
  ::close(fd);
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

bool ServerProcess::wait_for(const std::string& text) {
  std::unique_lock lock(mutex_);
  // The end of the output wakes the wait too, so the second search tells a match from a program
  // that ended without one.
  return changed_.wait_for(lock, std::chrono::seconds(60),
                           [&] { return log_.find(text) != std::string::npos || ended_; }) &&
         log_.find(text) != std::string::npos;
}

int ServerProcess::stop(int sig) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, sig);
  return wait_for_end();
}

int ServerProcess::wait_for_end() {
  if (pid_ <= 0) return -1;
  int raw = 0;
  ::waitpid(pid_, &raw, 0);
  // From here running() is false, and a later stop() returns -1 rather than signal an id that may
  // have been reused.
  pid_ = -1;
  if (reader_.joinable()) reader_.join();
  return status_of(raw);
}

std::string ServerProcess::log() {
  std::lock_guard lock(mutex_);
  return log_;
}

// True until the child has been reaped: a server that ended by itself still counts until stop() or
// wait_for_end().
bool ServerProcess::running() { return pid_ > 0; }

int run_to_end(std::vector<std::string> argv, std::string* output) {
  int fd = -1;
  const pid_t pid = spawn_with_output(argv, &fd);
  std::string text;
  char chunk[4096];
  // Reading comes before waitpid, since a child blocked on a full pipe would never end.
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  if (output != nullptr) *output = text;
  return status_of(raw);
}

namespace {

// A socket bound to a free port on 127.0.0.1, and the port.
std::pair<int, int> bound_loopback_socket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port was left at 0, so bind picks one and getsockname tells which. A failed socket() ends
  // here too, as bind refuses -1.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot find a free port");
  }
  return {fd, ntohs(address.sin_port)};
}

}  // namespace

int free_loopback_port() {
  const auto [fd, port] = bound_loopback_socket();
  ::close(fd);
  return port;
}

RefusingLoopbackPort::RefusingLoopbackPort() { std::tie(fd_, port_) = bound_loopback_socket(); }
RefusingLoopbackPort::~RefusingLoopbackPort() { ::close(fd_); }

}  // namespace pelm::testing
