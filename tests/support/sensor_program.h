#pragma once

// pelm-sensor run as the operator runs it, with its stdout and stderr on
// pipes, for tests that need a sensor of their own.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern char** environ;

namespace pelm::testing {

class SensorProgram {
 public:
  // With `with_input`, its standard input is a pipe that send_input()
  // writes to (the operator's Enter for --next-load-on-enter).
  explicit SensorProgram(std::vector<std::string> args, bool with_input = false) {
    args.insert(args.begin(), std::string(PELM_BINARY_DIR) + "/pelm-sensor");
    int out[2], err[2], in[2] = {-1, -1};
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    if (with_input) {
      EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (with_input) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (with_input) ::close(in[0]);
    out_ = out[0];
    err_ = err[0];
    in_ = in[1];
  }
  ~SensorProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
    if (in_ >= 0) ::close(in_);
  }

  void send_input(const std::string& text) {
    ASSERT_GE(in_, 0) << "started without an input";
    ASSERT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Text of stdout up to the first line end (a guard, not a timing check).
  std::string first_line() {
    std::string line;
    char c;
    pollfd p{out_, POLLIN, 0};
    while (poll(&p, 1, 10000) == 1 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  std::string all_of_stderr() {
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(err_, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }
  // SIGSTOP and SIGCONT: a sensor that stops answering, then answers again.
  void send_signal(int sig) { ASSERT_EQ(kill(pid_, sig), 0); }
  int stop_and_wait(int sig) {
    if (sig != 0) kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1, in_ = -1;
};

}  // namespace pelm::testing
