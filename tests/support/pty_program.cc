/*
 * Starts a command as the child of a forkpty and keeps the master side as the one channel for its
 * output and for the keys typed to it. read_some moves bytes from the master into output_, and
 * read_until, read_for and wait_exit call it in loops against a steady-clock deadline. Nothing
 * reads in the background, so output_ grows only while one of those three runs. The destructor
 * kills and reaps a child that wait_exit has not collected.
 */
#include "support/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "support/child_environment.h"

namespace pelm::testing {
namespace {

}  // namespace

PtyProgram::PtyProgram(const std::vector<std::string>& command, const Setup& setup) {
  std::vector<std::string> args = command;
  std::vector<std::string> env = environment_with(setup.env);
  // Made before the fork: the child only calls what is safe after it.
  std::vector<char*> argv = c_strings(args);
  std::vector<char*> envp = c_strings(env);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(setup.width);
  size.ws_row = static_cast<unsigned short>(setup.height);
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers the child
    // copied from the test, which would otherwise run or be flushed twice.
    _exit(127);
  }
  // With the master non-blocking, a write to a full terminal returns EAGAIN, which type() tries
  // again, instead of blocking inside the call.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

bool PtyProgram::read_some(std::chrono::milliseconds timeout) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO once the program has gone
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool PtyProgram::read_until(std::string_view text, std::chrono::milliseconds timeout, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Each round searches again from `from`, so text split between two reads is still found, and
  // text already held succeeds without reading.
  while (output_.find(text, from) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!read_some(left) && std::chrono::steady_clock::now() < deadline) {
      // Nothing came, or the program has gone: look once more at the end.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return true;
}

void PtyProgram::read_for(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    if (!read_some(left)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void PtyProgram::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    // A short write drops just the bytes taken, so the rest follows in order.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::optional<int> PtyProgram::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    read_some(std::chrono::milliseconds(0));  // a full pty would hold the program up
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The id is free for reuse once reaped; clearing it keeps the destructor from killing a
      // stranger.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace pelm::testing
