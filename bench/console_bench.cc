#include <benchmark/benchmark.h>

#include <string>

#include "common/frame.h"
#include "fakes/scripted_console_device.h"
#include "screen/console.h"
#include "screen/screen.h"

namespace pelm {
namespace {

// One acquisition screen's map: per cell the cursor, a level colour, two
// blocks, and between cells a grey marker that steps back over itself.
void paint_map(Console& console) {
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      console.set_cursor(row + 1, 2 * col);
      console.set_color((row + col) % 15 + 1, 0, 0);
      console.print("\xDB\xDB");
      if (col != Frame::kDataCols) {
        console.set_color(7, 0, 0);
        console.print("\xC4\xC4\x1D\x1D");
      }
    }
  }
}

void BM_ConsolePaintFrameCells(benchmark::State& state) {
  Screen screen;
  ScriptedConsoleDevice device;
  Console console(screen, device);
  for (auto _ : state) {
    paint_map(console);
    benchmark::DoNotOptimize(screen.text.at(2, 2));
  }
  state.SetItemsProcessed(state.iterations() * Frame::kDataCells);
  state.counters["sizeof_Screen"] = sizeof(Screen);
  state.counters["sizeof_TextGrid"] = sizeof(TextGrid);
  state.counters["sizeof_Bitmap"] = sizeof(Bitmap);
  state.counters["sizeof_Cell"] = sizeof(Cell);
  state.counters["sizeof_Frame"] = sizeof(Frame);
}
BENCHMARK(BM_ConsolePaintFrameCells);

// The help pager's worst case: one line of 1 MB wraps every 80 characters
// and, from the last row on, scrolls the whole page each time.
void BM_ConsolePrintScrolling(benchmark::State& state) {
  const std::string line(std::size_t{1} << 20, 'x');
  Screen screen;
  ScriptedConsoleDevice device;
  Console console(screen, device);
  for (auto _ : state) {
    console.set_cursor(kTextRows, 1);
    console.print(line);
    benchmark::DoNotOptimize(screen.text.at(1, 1));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(line.size()));
  state.counters["scrolls"] = static_cast<double>(line.size() / kTextCols);
}
BENCHMARK(BM_ConsolePrintScrolling)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelm
