#include <benchmark/benchmark.h>

#include "terminal_graphics/braille.h"
#include "screen/graphics.h"
#include "screen/screen.h"
#include "random_frame.h"
#include "view/relief.h"

namespace pelm {
namespace {

// Every text cell of the page, as the terminal shows a graphics page.
void run_braille(benchmark::State& state, const Bitmap& bitmap) {
  for (auto _ : state) {
    for (int row = 1; row <= kTextRows; ++row) {
      for (int col = 1; col <= kTextCols; ++col) benchmark::DoNotOptimize(braille_cell(bitmap, row, col));
    }
  }
  state.SetItemsProcessed(state.iterations() * kTextRows * kTextCols);
  state.counters["sizeof_Bitmap"] = sizeof(Bitmap);
}

// A blank page is the slowest: every pixel of every dot is looked at.
void BM_BrailleBlankPage(benchmark::State& state) { run_braille(state, Bitmap{}); }
BENCHMARK(BM_BrailleBlankPage)->Unit(benchmark::kMicrosecond);

void BM_BrailleReliefPage(benchmark::State& state) {
  Screen screen;
  Graphics graphics(screen);
  draw_relief(graphics, random_frame());
  run_braille(state, screen.bitmap);
}
BENCHMARK(BM_BrailleReliefPage)->Unit(benchmark::kMicrosecond);

void BM_BrailleFullPage(benchmark::State& state) {
  Bitmap bitmap;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) bitmap.set(x, y);
  }
  run_braille(state, bitmap);
}
BENCHMARK(BM_BrailleFullPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelm
