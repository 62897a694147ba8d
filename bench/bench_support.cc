#include "bench_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace pelm::bench {
namespace {

// The number after `key` in a /proc file of `name: value` lines.
std::optional<std::int64_t> proc_field(pid_t pid, const char* file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string name;
  std::int64_t value = 0;
  while (in >> name) {
    if (name == key && in >> value) return value;
  }
  return std::nullopt;
}

}  // namespace

std::string program_path(const std::string& name) {
  const char* folder = std::getenv("PELM_BENCH_PROGRAMS");
  return std::string(folder != nullptr ? folder : PELM_BINARY_DIR) + "/" + name;
}

std::int64_t thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::optional<std::int64_t> process_cpu_ns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  std::int64_t on_cpu = 0;
  if (in >> on_cpu) return on_cpu;
  return std::nullopt;
}

std::optional<std::int64_t> process_switches(pid_t pid) {
  const auto voluntary = proc_field(pid, "status", "voluntary_ctxt_switches:");
  const auto forced = proc_field(pid, "status", "nonvoluntary_ctxt_switches:");
  if (!voluntary || !forced) return std::nullopt;
  return *voluntary + *forced;
}

std::optional<std::int64_t> peak_resident_kib(pid_t pid) { return proc_field(pid, "status", "VmHWM:"); }

std::optional<std::int64_t> process_write_calls(pid_t pid) { return proc_field(pid, "io", "syscw:"); }

SensorProcess::SensorProcess(const std::vector<std::string>& args) {
  std::vector<std::string> words = {program_path("pelm-sensor")};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for pelm-sensor");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (failed != 0) {
    ::close(out[0]);
    throw std::runtime_error("cannot start " + words[0] + " (make build first)");
  }
  char c = 0;
  pollfd p{out[0], POLLIN, 0};
  while (::poll(&p, 1, 10'000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') device_ += c;
  ::close(out[0]);
  if (device_.empty()) throw std::runtime_error("pelm-sensor named no device");
}

SensorProcess::~SensorProcess() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace pelm::bench
