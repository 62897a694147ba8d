#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "common/frame.h"
#include "random_frame.h"
#include "sensor/acquisition.h"
#include "support/test_program.h"

namespace pelm {
namespace {

std::vector<std::uint8_t> random_reply() {
  const Frame frame = random_frame();
  return TestProgram::reply([&](int row, int col) { return static_cast<std::uint8_t>(frame.at(row, col)); });
}

// One scan per iteration: request, 160 bytes, a painted cell and a present()
// for each. Queuing the reply is timed with it; it is one 160-byte copy.
void run_acquire(benchmark::State& state, float menu_choice) {
  OpenedProgram machine;
  machine.state.menu_choice = menu_choice;
  const std::vector<std::uint8_t> reply = random_reply();
  const int presents_before = machine.keys.presents();
  for (auto _ : state) {
    machine.port.replies.push_back(reply);
    if (menu_choice == 1.0F) machine.keys.type("x");  // the key wait at the end
    if (!acquire(machine.program)) state.SkipWithError("the scan failed");
  }
  state.counters["presents_per_scan"] = benchmark::Counter(
      static_cast<double>(machine.keys.presents() - presents_before), benchmark::Counter::kAvgIterations);
}

// As the comparison and the edge measurement take their frame.
void BM_AcquireScan(benchmark::State& state) { run_acquire(state, 4.0F); }
BENCHMARK(BM_AcquireScan)->Unit(benchmark::kMicrosecond);

// Menu choice 1: the same scan, also written to the frame file, then a key.
void BM_AcquireAndSave(benchmark::State& state) { run_acquire(state, 1.0F); }
BENCHMARK(BM_AcquireAndSave)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelm
