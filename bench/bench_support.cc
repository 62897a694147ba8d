/*
 * Reads the kernel's figures for a process from /proc and starts the sensor program as a child for
 * benchmarks to measure. One word-by-word parser serves the process-wide files directly and the
 * per-thread files through a sum over the task folder. A figure that can't be read comes back as
 * no value. CPU times and counts are running totals, so the cost of a run is the difference of two
 * readings.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/error.h"

extern char** environ;

namespace pelm::bench {
namespace {

// The number after `key` in a /proc file of `name: value` lines.
std::optional<std::int64_t> field_of(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string name;
  std::int64_t value = 0;
  // Whole words are compared, so `voluntary_ctxt_switches:` does not match the `nonvoluntary_`
  // line, and a key must carry its colon.
  while (in >> name) {
    if (name == key && in >> value) return value;
  }
  return std::nullopt;
}

std::optional<std::int64_t> proc_field(pid_t pid, const char* file, const std::string& key) {
  return field_of("/proc/" + std::to_string(pid) + "/" + file, key);
}

// The sum over the threads of a process of what `read` finds in each
// thread's folder; nothing when the process is gone.
template <class Read>
std::optional<std::int64_t> sum_over_threads(pid_t pid, Read read) {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
  if (error) return std::nullopt;
  std::int64_t sum = 0;
  // A thread may end between the listing and the read; it then adds 0 and the sum still stands.
  for (const auto& task : tasks) sum += read(task.path().string()).value_or(0);
  return sum;
}

std::optional<std::int64_t> first_number(const std::string& path) {
  std::ifstream in(path);
  std::int64_t value = 0;
  if (in >> value) return value;
  return std::nullopt;
}

std::optional<std::int64_t> switches_of_thread(const std::string& task) {
  const auto voluntary = field_of(task + "/status", "voluntary_ctxt_switches:");
  const auto forced = field_of(task + "/status", "nonvoluntary_ctxt_switches:");
  if (!voluntary || !forced) return std::nullopt;
  return *voluntary + *forced;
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
  return sum_over_threads(pid, [](const std::string& task) { return first_number(task + "/schedstat"); });
}

// A process's own status file counts only its main thread's switches, so each thread's file is
// read.
std::optional<std::int64_t> process_switches(pid_t pid) { return sum_over_threads(pid, switches_of_thread); }

std::optional<std::int64_t> peak_resident_kib(pid_t pid) { return proc_field(pid, "status", "VmHWM:"); }

std::optional<std::int64_t> own_resident_kib(pid_t pid) { return proc_field(pid, "status", "RssAnon:"); }

std::optional<std::int64_t> process_write_calls(pid_t pid) { return proc_field(pid, "io", "syscw:"); }

SensorProcess::SensorProcess(const std::vector<std::string>& args) {
  std::vector<std::string> words = {program_path("pelm-sensor")};
  words.insert(words.end(), args.begin(), args.end());
  // argv points into the strings of `words`, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for pelm-sensor");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy on descriptor 1 is not close-on-exec, so the sensor keeps its standard output.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (failed != 0) {
    ::close(out[0]);
    throw std::runtime_error("cannot start " + words[0] + " (make build first)");
  }
  // The device is the first line of output. Reading stops at the newline, after 10 s without a
  // byte, or at end of file, which a dead sensor can cause only because the parent's write end is
  // already closed.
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

std::optional<Fonts> fonts_or_skip(benchmark::State& state) {
  try {
    return load_console_fonts();
  } catch (const Error& e) {
    // SkipWithError does not leave the benchmark function, so the caller must return when it gets
    // nothing.
    state.SkipWithError(e.what());
    return std::nullopt;
  }
}

}  // namespace pelm::bench
