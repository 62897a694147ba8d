// The acquisition screen end to end: pelm-sensor serving a pseudo-terminal,
// the program's own serial port reading it, the real terminal presenter
// drawing into a drained pseudo-terminal. This thread is the program; the
// sensor is a process of its own, measured from the kernel's counts.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "sensor/program.h"
#include "common/program_state.h"
#include "control/error_trap.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_file_system.h"
#include "screen/console.h"
#include "services/event_log.h"
#include "screen/graphics.h"
#include "serial/posix_serial_port.h"
#include "system/signal_watch.h"
#include "terminal/device.h"
#include "sensor/acquisition.h"
#include "sensor/sensor_link.h"
#include "sim/pty.h"
#include "support/terminal_pty.h"

namespace pelm {
namespace {

// Menu choice 1.2: a scan without a save, as the operator starts it.
constexpr float kScanOnly = 1.2F;

// The program's parts on a sensor line and a drained terminal.
struct ProgramOnLine {
  explicit ProgramOnLine(const std::string& line) : sensor(port, line) {
    state.menu_choice = kScanOnly;
    sensor.open();
    console.present();
  }

  SignalWatch signals;
  testing::TerminalPty pty{bench::kBenchTerminal, kTextRows, kTextCols, false};
  TerminalDevice terminal{signals, pty.streams()};
  bench::CountingDevice device{terminal};
  Screen screen;
  Console console{screen, device};
  Graphics graphics{screen};
  FakeClock clock;
  PosixSerialPort port{signals};
  SensorLink sensor;
  FakeFileSystem files;
  ErrorTrap trap{console, clock, [this] {
                   if (sensor.is_open()) sensor.close();
                 }};
  ProgramState state;
  Program program{state, console, graphics, sensor, files, trap, no_event_log()};
};

struct LineMachine {
  explicit LineMachine(const std::vector<std::string>& sensor_args) : sensor_process(sensor_args) {}

  bench::SensorProcess sensor_process;  // started before signals are blocked
  ProgramOnLine parts{sensor_process.device()};
};

// What a run of scans cost: the program's CPU, the sensor's, the time,
// the terminal's bytes and the write calls per present.
class ScanCosts {
 public:
  explicit ScanCosts(LineMachine& machine)
      : machine_(machine),
        cpu_ns_(bench::thread_cpu_ns()),
        sensor_ns_(bench::process_cpu_ns(machine.sensor_process.pid()).value_or(0)),
        writes_(testing::writes_of_this_thread()),
        bytes_(machine.parts.pty.bytes_received()),
        presents_(machine.parts.device.presents),
        start_(std::chrono::steady_clock::now()) {}

  void report(benchmark::State& state) const {
    const double frames = static_cast<double>(state.iterations());
    const double wall_ns = static_cast<double>((std::chrono::steady_clock::now() - start_).count());
    const double cpu_ns = static_cast<double>(bench::thread_cpu_ns() - cpu_ns_);
    const double sensor_ns =
        static_cast<double>(bench::process_cpu_ns(machine_.sensor_process.pid()).value_or(0) - sensor_ns_);
    const double presents = static_cast<double>(machine_.parts.device.presents - presents_);
    state.counters["cpu_pct_of_line"] = cpu_ns / frames / bench::kLineTimeNs * 100.0;
    state.counters["sensor_cpu_pct_of_line"] = sensor_ns / frames / bench::kLineTimeNs * 100.0;
    state.counters["time_x_line"] = wall_ns / frames / bench::kLineTimeNs;
    state.counters["frames_per_s"] = frames / (wall_ns / 1e9);
    state.counters["presents_per_frame"] = presents / frames;
    state.counters["terminal_bytes_per_frame"] =
        static_cast<double>(machine_.parts.pty.bytes_received() - bytes_) / frames;
    // Each scan writes its request to the line once; the other writes are
    // the terminal's.
    if (const auto now = testing::writes_of_this_thread(); now && writes_) {
      state.counters["writes_per_present"] = (static_cast<double>(now->calls - writes_->calls) - frames) / presents;
    }
  }

 private:
  LineMachine& machine_;
  std::int64_t cpu_ns_;
  std::int64_t sensor_ns_;
  std::optional<testing::WriteCount> writes_;
  std::uint64_t bytes_;
  long presents_;
  std::chrono::steady_clock::time_point start_;
};

void scan_frames(benchmark::State& state, const std::vector<std::string>& sensor_args) {
  LineMachine machine(sensor_args);
  if (!acquire(machine.parts.program)) state.SkipWithError("the first scan failed");  // the line settles
  const ScanCosts costs(machine);
  for (auto _ : state) {
    if (!acquire(machine.parts.program)) state.SkipWithError("a scan failed");
  }
  costs.report(state);
}

// At the line rate: every byte on its own, each shown as it arrives.
void BM_PacedFrameEndToEnd(benchmark::State& state) { scan_frames(state, {}); }
BENCHMARK(BM_PacedFrameEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// As fast as the pieces go: the sensor answers at once.
void BM_UnpacedFramesEndToEnd(benchmark::State& state) { scan_frames(state, {"--fast"}); }
BENCHMARK(BM_UnpacedFramesEndToEnd)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A sensor played by a thread on a pseudo-terminal: each request is
// answered with 160 bytes at the line rate, and the time each byte went out
// is kept.
class TimedSensor {
 public:
  TimedSensor() : thread_([this] { serve(); }) {}
  ~TimedSensor() {
    done_ = true;
    thread_.join();
  }
  const std::string& device() const { return pty_.slave_path(); }
  std::vector<std::chrono::steady_clock::time_point> take_sent() {
    std::lock_guard lock(mutex_);
    return std::exchange(sent_, {});
  }

 private:
  void serve() {
    SignalWatch signals;
    std::size_t request_bytes = 0;
    while (!done_) {
      if (signals.wait(pty_.master(), POLLIN, std::chrono::milliseconds(50)) == 0) continue;
      std::array<std::uint8_t, 64> bytes;
      const ssize_t n = ::read(pty_.master(), bytes.data(), bytes.size());
      request_bytes += n > 0 ? static_cast<std::size_t>(n) : 0;
      if (request_bytes < line::kScanRequest.size()) continue;
      request_bytes = 0;
      reply(signals);
    }
  }
  void reply(SignalWatch& signals) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 1; k <= line::kReplyBytes; ++k) {
      signals.wait_until(-1, 0, start + line::kByteTime * k);
      const std::uint8_t value = static_cast<std::uint8_t>(k);
      if (::write(pty_.master(), &value, 1) != 1) return;
      std::lock_guard lock(mutex_);
      sent_.push_back(std::chrono::steady_clock::now());
    }
  }

  sim::Pty pty_ = sim::Pty::open_raw();
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> sent_;
  std::thread thread_;
};

// The map cells a page shows, as the acquisition screen paints them.
int map_cells_shown(const TextGrid& page) {
  int shown = 0;
  for (int row = 2; row <= Frame::kDataRows + 1; ++row) {
    for (int col = 2; col <= 2 * Frame::kDataCols; col += 2) shown += page.at(row, col).ch == 0xDB;
  }
  return shown;
}

// Keeps the time each byte's cell has been presented: after the present
// that first shows it.
class PresentTimes : public ConsoleDevice {
 public:
  explicit PresentTimes(ConsoleDevice& device) : device_(device) {}
  void present(const Screen& screen) override {
    device_.present(screen);
    const auto now = std::chrono::steady_clock::now();
    const int cells = map_cells_shown(screen.text);
    for (int k = cells_ < cells ? cells_ : 0; k < cells; ++k) times.push_back(now);
    cells_ = cells;
  }
  std::optional<Key> poll_key() override { return device_.poll_key(); }
  Key wait_key(const Screen& screen) override { return device_.wait_key(screen); }
  std::vector<std::chrono::steady_clock::time_point> times;

 private:
  ConsoleDevice& device_;
  int cells_ = 0;
};

// Each byte's delay in byte times, sorted.
std::vector<double> delays(const std::vector<std::chrono::steady_clock::time_point>& sent,
                           const std::vector<std::chrono::steady_clock::time_point>& arrived) {
  std::vector<double> delay;
  for (std::size_t k = 0; k < sent.size() && k < arrived.size(); ++k) {
    delay.push_back(static_cast<double>((arrived[k] - sent[k]).count()) / static_cast<double>(line::kByteTime.count()));
  }
  std::sort(delay.begin(), delay.end());
  return delay;
}

// From a byte leaving the sensor to its cell reaching the terminal, at the
// line rate, and to the end of the program's present of it. The terminal's
// side tells the bytes apart by their cells: each byte's present carries its
// two blocks, and only those.
void BM_ByteToScreenLatency(benchmark::State& state) {
  TimedSensor sensor;
  ProgramOnLine machine(sensor.device());
  PresentTimes presents(machine.terminal);
  Console console(machine.screen, presents);
  Program program{machine.state, console,      machine.graphics, machine.sensor,
                  machine.files, machine.trap, no_event_log()};
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> shown;
  machine.pty.watch([&](std::string_view bytes) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex);
    for (std::size_t at = 0; (at = bytes.find("\xE2\x96\x88\xE2\x96\x88", at)) != std::string_view::npos; at += 6) {
      shown.push_back(now);
    }
  });
  // The first scan draws the legend's blocks too; it only settles the line.
  if (!acquire(program)) state.SkipWithError("the first scan failed");
  machine.pty.take_received();
  sensor.take_sent();
  presents.times.clear();
  {
    std::lock_guard lock(mutex);
    shown.clear();
  }
  for (auto _ : state) {
    if (!acquire(program)) state.SkipWithError("a scan failed");
  }
  machine.pty.take_received();  // everything written has arrived
  const auto sent = sensor.take_sent();
  std::lock_guard lock(mutex);
  if (shown.size() != sent.size() || presents.times.size() != sent.size()) {
    return state.SkipWithError("bytes and cells do not pair up");
  }
  const std::vector<double> on_screen = delays(sent, shown);
  const std::vector<double> presented = delays(sent, presents.times);
  state.counters["median_x_byte_time"] = on_screen[on_screen.size() / 2];
  state.counters["p99_x_byte_time"] = on_screen[on_screen.size() * 99 / 100];
  state.counters["max_x_byte_time"] = on_screen.back();
  state.counters["presented_median_x_byte_time"] = presented[presented.size() / 2];
  state.counters["presented_p99_x_byte_time"] = presented[presented.size() * 99 / 100];
  state.counters["presented_max_x_byte_time"] = presented.back();
}
BENCHMARK(BM_ByteToScreenLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What 160 timed wake-ups cost on this machine whatever the code does: a
// wait in the signal watch until the next byte is due, then one byte
// written to a pseudo-terminal, as the simulated sensor does per byte and
// as the program does (woken by the byte) per byte. The paced goals can
// be no lower than this.
void BM_TimedWakeUpFloor(benchmark::State& state) {
  SignalWatch signals;
  sim::Pty pty = sim::Pty::open_raw();
  std::atomic<bool> done{false};
  std::thread reader([&] {
    std::array<char, 256> bytes;
    while (!done) {
      if (::read(pty.slave(), bytes.data(), bytes.size()) <= 0) break;
    }
  });
  const std::uint8_t byte = 0;
  const std::int64_t cpu_before = bench::thread_cpu_ns();
  for (auto _ : state) {
    signals.wait_until(-1, 0, std::chrono::steady_clock::now() + line::kByteTime);
    benchmark::DoNotOptimize(::write(pty.master(), &byte, 1));
  }
  const double per_wake_ns =
      static_cast<double>(bench::thread_cpu_ns() - cpu_before) / static_cast<double>(state.iterations());
  done = true;
  benchmark::DoNotOptimize(::write(pty.master(), &byte, 1));  // lets the reader see it is done
  reader.join();
  state.counters["cpu_us_per_wakeup"] = per_wake_ns / 1000.0;
  state.counters["pct_of_line_per_frame"] = per_wake_ns * line::kReplyBytes / bench::kLineTimeNs * 100.0;
}
BENCHMARK(BM_TimedWakeUpFloor)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(800);

// The program's side of the same: woken by each byte as it comes at the
// line rate (another thread plays the sensor), then the byte read.
void BM_ByteWakeUpFloor(benchmark::State& state) {
  SignalWatch signals;
  sim::Pty pty = sim::Pty::open_raw();
  std::atomic<bool> done{false};
  std::thread sensor([&] {
    SignalWatch its_own;
    const std::uint8_t byte = 0;
    while (!done) {
      its_own.wait_until(-1, 0, std::chrono::steady_clock::now() + line::kByteTime);
      if (::write(pty.master(), &byte, 1) != 1) break;
    }
  });
  std::uint8_t byte = 0;
  const std::int64_t cpu_before = bench::thread_cpu_ns();
  for (auto _ : state) {
    signals.wait(pty.slave(), POLLIN);
    benchmark::DoNotOptimize(::read(pty.slave(), &byte, 1));
  }
  const double per_byte_ns =
      static_cast<double>(bench::thread_cpu_ns() - cpu_before) / static_cast<double>(state.iterations());
  done = true;
  sensor.join();
  state.counters["cpu_us_per_wakeup"] = per_byte_ns / 1000.0;
  state.counters["pct_of_line_per_frame"] = per_byte_ns * line::kReplyBytes / bench::kLineTimeNs * 100.0;
}
BENCHMARK(BM_ByteWakeUpFloor)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(800);

}  // namespace
}  // namespace pelm
