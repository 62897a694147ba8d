// The real terminal presenter drawing into a pseudo-terminal whose other
// end a thread drains, as a terminal emulator would: CPU, bytes and write
// calls per painted frame and per full page. The thread that presents is
// measured alone; the drain stands for the terminal emulator.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "common/frame.h"
#include "screen/console.h"
#include "system/signal_watch.h"
#include "terminal/device.h"
#include "random_frame.h"
#include "sensor/level_colors.h"
#include "support/terminal_pty.h"

namespace pelm {
namespace {

// CPU time, write calls and bytes of this thread over a benchmark's loop.
class ThreadCosts {
 public:
  ThreadCosts() : cpu_ns_(bench::thread_cpu_ns()), writes_(testing::writes_of_this_thread()) {}
  // Per `per` (iterations, presents, ...), as benchmark counters.
  void report(benchmark::State& state, double per, const std::string& unit) const {
    state.counters["cpu_us_per_" + unit] = static_cast<double>(bench::thread_cpu_ns() - cpu_ns_) / 1000.0 / per;
    const auto now = testing::writes_of_this_thread();
    if (!writes_ || !now) return;
    state.counters["bytes_per_" + unit] = static_cast<double>(now->bytes - writes_->bytes) / per;
    state.counters["writes_per_" + unit] = static_cast<double>(now->calls - writes_->calls) / per;
  }

 private:
  std::int64_t cpu_ns_;
  std::optional<testing::WriteCount> writes_;
};

struct DrawnScreen {
  explicit DrawnScreen(const char* type = bench::kBenchTerminal) : pty(type, kTextRows, kTextCols, false) {
    console.present();  // the first page, drawn in full, is not measured
  }

  SignalWatch signals;
  testing::TerminalPty pty;
  TerminalDevice terminal{signals, pty.streams()};
  bench::CountingDevice device{terminal};
  Screen screen;
  Console console{screen, device};
  Frame frames[2] = {random_frame(), random_frame(99)};
};

// The acquisition map as the program paints it: per cell the cursor, the
// level colour and two blocks, then a grey marker ahead of it; with
// `each_cell` shown after every cell, as bytes at the line rate are.
void paint_map(Console& console, const Frame& frame, bool each_cell) {
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      console.set_cursor(row + 1, 2 * col);
      console.set_color(level_color(frame.at(row, col)), 0, 0);
      console.print("\xDB\xDB");
      if (col != Frame::kDataCols) {
        console.set_color(7, 0, 0);
        console.print("\xC4\xC4\x1D\x1D");
      }
      if (each_cell) console.present();
    }
  }
  if (!each_cell) console.present();
}

// A whole reply painted and shown at once, as when its bytes came together:
// the screen model and the renderer without the line.
void BM_TerminalFrameInOnePresent(benchmark::State& state) {
  DrawnScreen drawn;
  long frame = 0;
  const long presents_before = drawn.device.presents;
  const ThreadCosts costs;
  for (auto _ : state) paint_map(drawn.console, drawn.frames[frame++ % 2], false);
  costs.report(state, static_cast<double>(state.iterations()), "frame");
  const double presents = static_cast<double>(drawn.device.presents - presents_before);
  state.counters["writes_per_present"] =
      state.counters["writes_per_frame"].value * static_cast<double>(state.iterations()) / presents;
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TerminalFrameInOnePresent)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame shown cell by cell, as at the line rate: 160 presents.
void frame_cell_by_cell(benchmark::State& state, const char* terminal) {
  DrawnScreen drawn(terminal);
  long frame = 0;
  const long presents_before = drawn.device.presents;
  const ThreadCosts costs;
  for (auto _ : state) paint_map(drawn.console, drawn.frames[frame++ % 2], true);
  costs.report(state, static_cast<double>(state.iterations()), "frame");
  const double presents = static_cast<double>(drawn.device.presents - presents_before);
  state.counters["writes_per_present"] =
      state.counters["writes_per_frame"].value * static_cast<double>(state.iterations()) / presents;
  state.counters["cpu_pct_of_line"] = state.counters["cpu_us_per_frame"].value * 1000.0 / bench::kLineTimeNs * 100.0;
}

void BM_TerminalFrameCellByCell(benchmark::State& state) { frame_cell_by_cell(state, bench::kBenchTerminal); }
BENCHMARK(BM_TerminalFrameCellByCell)->Unit(benchmark::kMicrosecond)->UseRealTime();

// In a terminal whose sixteen colours are set to the palette: colour codes
// of five bytes instead of ten or eleven.
void BM_TerminalFrameCellByCell16Colours(benchmark::State& state) { frame_cell_by_cell(state, "xterm-256color"); }
BENCHMARK(BM_TerminalFrameCellByCell16Colours)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Two pages that differ in every cell, shown in turn: what a new screen
// costs. `colour_per_cell` gives every cell colours of its own, the worst
// case; without it each row has one colour, as the program's screens have.
void show_full_pages(benchmark::State& state, bool colour_per_cell) {
  DrawnScreen drawn;
  long page = 0;
  const ThreadCosts costs;
  for (auto _ : state) {
    const int shift = static_cast<int>(page++ % 2);
    for (int row = 1; row <= kTextRows; ++row) {
      for (int col = 1; col <= kTextCols; ++col) {
        const int k = row * kTextCols + col + shift;
        const int colours = colour_per_cell ? k : row + shift;
        drawn.screen.text.at(row, col) =
            Cell{static_cast<std::uint8_t>('A' + k % 26), static_cast<std::uint8_t>(colours % 16),
                 static_cast<std::uint8_t>(colours % 7), false};
      }
    }
    drawn.console.present();
  }
  costs.report(state, static_cast<double>(state.iterations()), "page");
}

void BM_TerminalFullPage(benchmark::State& state) { show_full_pages(state, false); }
BENCHMARK(BM_TerminalFullPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TerminalFullPageColourPerCell(benchmark::State& state) { show_full_pages(state, true); }
BENCHMARK(BM_TerminalFullPageColourPerCell)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace pelm
