// The whole program as the operator runs it: `pelm --simulate` in a
// pseudo-terminal of 80 x 25, its output read as it comes. Measured from the
// kernel's counts of the program and of its simulated sensor: a paced menu
// choice 1.2 (a scan without a save, and the menu drawn again), the
// wake-ups while it waits at the menu, and the peak resident memory.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "bench_support.h"

namespace pelm {
namespace {

using namespace std::chrono_literals;

class ProgramOnPty {
 public:
  ProgramOnPty() {
    folder_ = (std::filesystem::temp_directory_path() / ("pelm-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) run_program();
    reader_ = std::thread([this] { drain(); });
  }
  ~ProgramOnPty() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    reader_.join();
    ::close(master_);
    std::filesystem::remove_all(folder_);
  }

  // Keys that cannot be written show as a wait that fails.
  void type(std::string_view keys) { [[maybe_unused]] const ssize_t sent = ::write(master_, keys.data(), keys.size()); }
  // Waits for `text` in what arrives after the last text waited for.
  bool wait_for(std::string_view text) {
    std::unique_lock lock(mutex_);
    const bool seen = arrived_.wait_for(lock, 10s, [&] { return received_.find(text, from_) != std::string::npos; });
    if (seen) from_ = received_.find(text, from_) + text.size();
    return seen;
  }
  std::size_t bytes() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }
  pid_t pid() const { return pid_; }
  // The simulated sensor, the program's only child.
  pid_t sensor_pid() const {
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
    pid_t child = -1;
    children >> child;
    return child;
  }

 private:
  [[noreturn]] void run_program() {
    setenv("TERM", bench::kBenchTerminal, 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    if (chdir(folder_.c_str()) == 0) {
      const std::string program = bench::program_path("pelm");
      execl(program.c_str(), program.c_str(), "--simulate", static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  void drain() {
    std::array<char, 65536> buffer;
    for (;;) {
      const ssize_t n = ::read(master_, buffer.data(), buffer.size());
      if (n <= 0) return;  // the program has ended
      std::lock_guard lock(mutex_);
      received_.append(buffer.data(), static_cast<std::size_t>(n));
      arrived_.notify_all();
    }
  }

  std::string folder_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;
  std::size_t from_ = 0;
  std::thread reader_;
};

std::int64_t switches_of(pid_t program, pid_t sensor) {
  return bench::process_switches(program).value_or(0) + bench::process_switches(sensor).value_or(0);
}

void BM_ProgramInPty(benchmark::State& state) {
  ProgramOnPty program;
  if (!program.wait_for("CONTINUE")) return state.SkipWithError("no title screen");
  program.type(" ");
  if (!program.wait_for("choice")) return state.SkipWithError("no menu");
  std::this_thread::sleep_for(200ms);  // the menu's last present has gone out
  const pid_t sensor = program.sensor_pid();

  const std::int64_t idle_before = switches_of(program.pid(), sensor);
  std::this_thread::sleep_for(1s);
  const std::int64_t idle_wakeups = switches_of(program.pid(), sensor) - idle_before;

  const std::int64_t cpu_before = bench::process_cpu_ns(program.pid()).value_or(0);
  const std::int64_t sensor_before = bench::process_cpu_ns(sensor).value_or(0);
  const std::int64_t writes_before = bench::process_write_calls(program.pid()).value_or(0);
  const std::size_t bytes_before = program.bytes();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    program.type("1.2\r");
    if (!program.wait_for("choice")) return state.SkipWithError("the menu did not come back");
  }
  const double cycles = static_cast<double>(state.iterations());
  const double wall_ns = static_cast<double>((std::chrono::steady_clock::now() - start).count());
  const double cpu_ns = static_cast<double>(bench::process_cpu_ns(program.pid()).value_or(0) - cpu_before);
  const double sensor_ns = static_cast<double>(bench::process_cpu_ns(sensor).value_or(0) - sensor_before);
  const double writes = static_cast<double>(bench::process_write_calls(program.pid()).value_or(0) - writes_before);

  state.counters["cpu_pct_of_line"] = cpu_ns / cycles / bench::kLineTimeNs * 100.0;
  state.counters["sensor_cpu_pct_of_line"] = sensor_ns / cycles / bench::kLineTimeNs * 100.0;
  state.counters["time_x_line"] = wall_ns / cycles / bench::kLineTimeNs;
  state.counters["terminal_bytes_per_cycle"] = static_cast<double>(program.bytes() - bytes_before) / cycles;
  // One of them sends the scan request.
  state.counters["terminal_writes_per_cycle"] = writes / cycles - 1.0;
  state.counters["idle_wakeups_per_s"] = static_cast<double>(idle_wakeups);
  state.counters["peak_resident_mib"] =
      static_cast<double>(bench::peak_resident_kib(program.pid()).value_or(0)) / 1024.0;
  state.counters["own_resident_mib"] = static_cast<double>(bench::own_resident_kib(program.pid()).value_or(0)) / 1024.0;
  state.counters["sensor_peak_resident_mib"] =
      static_cast<double>(bench::peak_resident_kib(sensor).value_or(0)) / 1024.0;
}
BENCHMARK(BM_ProgramInPty)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace pelm
