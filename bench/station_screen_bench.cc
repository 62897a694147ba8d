// The station screen's verdict: from the moment the program has the last
// byte of a part's frame to the moment its verdict is on the screen model
// (stored in SQLite on this machine's disk first, then drawn), with the
// screen's whole loop running against pelm-sensor's simulated line on a
// real pseudo-terminal.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/sensor_line.h"
#include "history/sqlite_history_store.h"
#include "serial/posix_serial_port.h"
#include "services/event_log.h"
#include "sim/line_frames.h"
#include "station/station.h"
#include "station_screen/station_screen.h"
#include "station_screen/station_view.h"
#include "fakes/fake_history_store.h"
#include "support/temp_folder.h"
#include "support/test_program.h"
#include "system/poll_input_wait.h"
#include "system/signal_watch.h"
#include "system/system_wall_clock.h"

namespace pelm {
namespace {

using Steady = std::chrono::steady_clock;

// The port of the screen, noting when the last byte of each reply was taken
// off the line: a reply is the 160 bytes after a request.
class LastByteClock : public SerialPort {
 public:
  explicit LastByteClock(SerialPort& port) : port_(port) {}
  void open(const std::string& device) override { port_.open(device); }
  void write(std::span<const std::uint8_t> bytes) override {
    port_.write(bytes);
    taken_ = 0;
  }
  std::optional<std::uint8_t> read_byte_within(std::chrono::milliseconds limit) override {
    const std::optional<std::uint8_t> byte = port_.read_byte_within(limit);
    if (byte) took(1);
    return byte;
  }
  bool has_buffered_byte() override { return port_.has_buffered_byte(); }
  std::size_t read_available(std::span<std::uint8_t> bytes) override {
    const std::size_t n = port_.read_available(bytes);
    took(n);
    return n;
  }
  void discard_input() override { port_.discard_input(); }
  void close() override { port_.close(); }
  bool is_open() const override { return port_.is_open(); }

  Steady::time_point last_byte() const { return last_byte_; }

 private:
  void took(std::size_t n) {
    const bool was_short = taken_ < line::kReplyBytes;
    taken_ += n;
    if (was_short && taken_ >= line::kReplyBytes) last_byte_ = Steady::now();
  }
  SerialPort& port_;
  std::size_t taken_ = 0;
  Steady::time_point last_byte_{};
};

// A wall clock that stays at one moment, for the drawing alone.
class FixedClock : public WallClock {
 public:
  LocalTime local_now() override { return {}; }
};

station::Reference good_reference() {
  sim::LineFrames line(7, {});
  std::vector<RawFrame> parts;
  for (int i = 0; i < 5; ++i) parts.push_back(line.part(sim::PartKind::kGood));
  return station::build_reference("bracket", parts, {}, {});
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

// --auto against a line whose parts lie 3 scans and leave the pad empty for
// one, answered at once (--fast), a third of them bad: every part is
// inspected, stored with a full sync and drawn.
void BM_StationScreenVerdict(benchmark::State& state) {
  constexpr long kParts = 200;
  const bench::SensorProcess line({"--fast", "--line", "--hold", "3", "--gap", "1", "--defects", "0.3", "--seed", "9"});
  for (auto _ : state) {
    const testing::TempFolder folder("pelm-bench-station-screen");
    history::SqliteHistoryStore store(folder.file("pelm.db"));
    SystemWallClock clock;
    station::UidMaker uids;
    station::Station station(store, clock, uids, store.add_reference(good_reference()), "line1");
    SignalWatch signals;
    PosixSerialPort posix(signals);
    LastByteClock port(posix);
    TestProgram machine;
    SensorLink sensor(port, line.device());
    Program program{machine.state, machine.console, machine.graphics, sensor, machine.files, machine.trap, no_event_log()};
    PollInputWait waits(signals, nullptr, posix);
    std::vector<double> latencies;
    long shown = 0;
    machine.keys.on_present = [&](const Screen&) {
      if (station.counters().parts == shown) return;
      // The present after the inspection is the first with its verdict.
      shown = station.counters().parts;
      latencies.push_back(std::chrono::duration<double, std::milli>(Steady::now() - port.last_byte()).count());
      if (shown == kParts) machine.keys.press('q');
    };
    run_station_screen({.watch_pad = true, .part_id = {}}, station, program, waits);
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["worst_ms"] = *std::max_element(latencies.begin(), latencies.end());
    state.counters["parts"] = static_cast<double>(latencies.size());
    machine.keys.on_present = nullptr;
  }
}
BENCHMARK(BM_StationScreenVerdict)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The drawing alone: a verdict painted on the screen model (map, marks,
// panel, figures, reasons, counters, last verdicts) and presented to a
// device that only counts, alternating a pass and a fail, without a store.
void BM_StationViewShowResult(benchmark::State& state) {
  testing::FakeHistoryStore store;
  FixedClock clock;
  station::UidMaker uids(1);
  station::Station station(store, clock, uids, store.add_reference(good_reference()), "line1");
  sim::LineFrames line(11, {});
  const station::StationResult results[] = {station.inspect(line.part(sim::PartKind::kGood)),
                                            station.inspect(line.part(sim::PartKind::kMissingRegion))};
  TestProgram machine;
  StationView view(machine.console, machine.graphics, station);
  const StationLines lines{"Watching the pad: place a part", "Next part: line1-3", false,
                           "ENTER inspect   P part id   SPACE pause   Q quit"};
  view.draw(lines);
  int k = 0;
  for (auto _ : state) {
    view.show_result(results[k], lines);
    k ^= 1;
  }
}
BENCHMARK(BM_StationViewShowResult)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelm
