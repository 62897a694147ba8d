#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "calibration/calibration_build.h"
#include "calibration/force_figures.h"
#include "sim/pad_model.h"

namespace pelm {
namespace {

// A calibration of the simulated pad at three levels, as `pelm calibrate`
// makes one, and frames of random counts to apply it to.
Calibration three_level_calibration() {
  const sim::PadModel pad(7, 0.2);
  std::mt19937 noise(3);
  std::vector<LevelFrames> levels;
  for (const float kpa : {20.0F, 50.0F, 100.0F}) {
    sim::PressureField field{};
    field.fill(kpa);
    LevelFrames level{kpa, {}};
    for (int n = 0; n < 30; ++n) level.frames.push_back(pad.read(field, noise));
    levels.push_back(level);
  }
  return build_calibration(levels, {.pad_name = "bench", .date = {}});
}

std::array<RawFrame, 2> random_raw_frames() {
  std::mt19937 generator(1234);
  std::uniform_int_distribution<int> raw(0, 255);
  std::array<RawFrame, 2> frames{};
  for (RawFrame& frame : frames) {
    for (std::uint8_t& value : frame) value = static_cast<std::uint8_t>(raw(generator));
  }
  return frames;
}

template <class Work>
void per_frame(benchmark::State& state, Work&& work) {
  const PressureMap map(three_level_calibration());
  const std::array<RawFrame, 2> frames = random_raw_frames();
  std::size_t n = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) work(map, frames[n++ & 1]);
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  state.counters["us_per_frame"] = ns / static_cast<double>(state.iterations()) / 1000.0;
}

// Counts to kPa for the 160 elements.
void BM_ApplyCalibration(benchmark::State& state) {
  per_frame(state, [](const PressureMap& map, const RawFrame& raw) { benchmark::DoNotOptimize(map.apply(raw)); });
}
BENCHMARK(BM_ApplyCalibration);

// And the figures of the pressures: force, peak, centre and area.
void BM_ApplyCalibrationWithFigures(benchmark::State& state) {
  per_frame(state, [](const PressureMap& map, const RawFrame& raw) {
    benchmark::DoNotOptimize(force_figures(map.apply(raw)));
  });
}
BENCHMARK(BM_ApplyCalibrationWithFigures);

// Making the table of a calibration, once for a run of the live view.
void BM_PrepareCalibration(benchmark::State& state) {
  const Calibration calibration = three_level_calibration();
  for (auto _ : state) benchmark::DoNotOptimize(PressureMap(calibration));
}
BENCHMARK(BM_PrepareCalibration)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelm
