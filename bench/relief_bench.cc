#include <benchmark/benchmark.h>

#include "common/frame.h"
#include "screen/graphics.h"
#include "screen/screen.h"
#include "random_frame.h"
#include "view/relief.h"

namespace pelm {
namespace {

void run_relief(benchmark::State& state, const Frame& frame) {
  Screen screen;
  Graphics graphics(screen);
  for (auto _ : state) {
    draw_relief(graphics, frame);
    benchmark::DoNotOptimize(screen.bitmap);
  }
  state.counters["lit_pixels"] = static_cast<double>(screen.bitmap.lit());
}

void BM_DrawReliefFlat(benchmark::State& state) { run_relief(state, Frame{}); }
BENCHMARK(BM_DrawReliefFlat)->Unit(benchmark::kMicrosecond);

// Lifts of up to 255 pixels carry many lines off the top of the page.
void BM_DrawReliefRandom(benchmark::State& state) { run_relief(state, random_frame()); }
BENCHMARK(BM_DrawReliefRandom)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelm
