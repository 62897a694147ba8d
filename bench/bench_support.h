#pragma once

// What the benchmarks of the real costs share: CPU clocks, processes of
// their own, and the program's parts wired to a real terminal and line.

#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/sensor_line.h"
#include "screen/console_device.h"
#include "picture/screen_renderer.h"

namespace pelm::bench {

// The reply's time on the line, the measure of every paced figure.
inline constexpr double kLineTimeNs = static_cast<double>(line::kReplyTime.count());

// The path of one of this build's programs, or of the one in the folder
// that PELM_BENCH_PROGRAMS names (to measure another build the same way).
std::string program_path(const std::string& name);

// CPU time of the calling thread, and of another process (all its threads).
std::int64_t thread_cpu_ns();
std::optional<std::int64_t> process_cpu_ns(pid_t pid);
// The kernel's counts of a process: context switches (each wake-up from a
// wait is one), peak resident memory.
std::optional<std::int64_t> process_switches(pid_t pid);
std::optional<std::int64_t> peak_resident_kib(pid_t pid);
// Resident memory of its own now, shared libraries' pages left out.
std::optional<std::int64_t> own_resident_kib(pid_t pid);
// Write calls of a process as the kernel counts them.
std::optional<std::int64_t> process_write_calls(pid_t pid);

// The installed console fonts, or nothing (the benchmark says why).
std::optional<Fonts> fonts_or_skip(benchmark::State& state);

// pelm-sensor of this build, started with `args`; it serves on the device
// it names.
class SensorProcess {
 public:
  explicit SensorProcess(const std::vector<std::string>& args);
  ~SensorProcess();
  SensorProcess(const SensorProcess&) = delete;
  SensorProcess& operator=(const SensorProcess&) = delete;

  const std::string& device() const { return device_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string device_;
};

// A console device that counts the presents it passes on.
class CountingDevice : public ConsoleDevice {
 public:
  explicit CountingDevice(ConsoleDevice& device) : device_(device) {}
  void present(const Screen& screen) override {
    ++presents;
    device_.present(screen);
  }
  std::optional<Key> poll_key() override { return device_.poll_key(); }
  Key wait_key(const Screen& screen) override { return device_.wait_key(screen); }
  long presents = 0;

 private:
  ConsoleDevice& device_;
};

// The terminal the terminal benchmarks draw for: a tmux pane, where the
// program was measured by hand.
inline constexpr const char* kBenchTerminal = "tmux-256color";

}  // namespace pelm::bench
