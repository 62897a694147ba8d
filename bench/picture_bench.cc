// The relief as a terminal picture: what it costs to make the bytes of one
// picture, and how many bytes go to the terminal.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "bench_support.h"
#include "screen/graphics.h"
#include "picture/screen_renderer.h"
#include "terminal_graphics/graphics_query.h"
#include "terminal_graphics/image.h"
#include "terminal_graphics/picture.h"
#include "random_frame.h"
#include "view/relief.h"

namespace pelm {
namespace {

Screen relief_page() {
  Screen screen;
  Graphics graphics(screen);
  graphics.enter_graphics_mode();
  draw_relief(graphics, random_frame());
  return screen;
}

// The picture at a terminal's cell size: range(0) x range(1) pixels a cell.
Image relief_picture(const Fonts& fonts, benchmark::State& state) {
  const Screen screen = relief_page();
  const Image page = render_graphics_page(screen.bitmap, screen.overlay, fonts.graphics);
  return fit_image(page, static_cast<int>(state.range(0)) * kTextCols, static_cast<int>(state.range(1)) * kTextRows);
}

void BM_FitImage(benchmark::State& state) {
  const auto fonts = bench::fonts_or_skip(state);
  if (!fonts) return;
  const Screen screen = relief_page();
  const Image page = render_graphics_page(screen.bitmap, screen.overlay, fonts->graphics);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fit_image(page, static_cast<int>(state.range(0)) * kTextCols,
                                       static_cast<int>(state.range(1)) * kTextRows));
  }
}
BENCHMARK(BM_FitImage)->Args({6, 13})->Args({10, 20})->Unit(benchmark::kMicrosecond);

void BM_SixelRelief(benchmark::State& state) {
  const auto fonts = bench::fonts_or_skip(state);
  if (!fonts) return;
  const Image picture = relief_picture(*fonts, state);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = sixel_image(picture).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SixelRelief)->Args({6, 13})->Args({8, 16})->Args({10, 20})->Unit(benchmark::kMillisecond);

void BM_KittyRelief(benchmark::State& state) {
  const auto fonts = bench::fonts_or_skip(state);
  if (!fonts) return;
  const Image picture = relief_picture(*fonts, state);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = kitty_image(picture, 1, kTextCols, kTextRows).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KittyRelief)->Args({8, 16})->Args({10, 20})->Unit(benchmark::kMillisecond);

// A present of the same relief page again: the picture is not made anew.
void BM_PictureSamePage(benchmark::State& state) {
  const auto fonts = bench::fonts_or_skip(state);
  if (!fonts) return;
  TerminalPicture picture({PictureProtocol::kSixel, {800, 500}, false, {}}, fonts->graphics);
  const Screen screen = relief_page();
  picture.before_paint(screen);
  picture.after_paint(true, true);
  for (auto _ : state) {
    picture.before_paint(screen);
    benchmark::DoNotOptimize(picture.after_paint(false, true));
  }
}
BENCHMARK(BM_PictureSamePage)->Unit(benchmark::kMicrosecond);

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 without it.
long status_kib(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

// How far making one picture of `setup` raises the resident memory above
// where it started, in KiB, measured in a child process whose freed memory
// goes back to the system first and whose peak starts from there; -1
// where that cannot be measured.
long picture_peak_growth_kib(const PictureSetup& setup, const BitmapFont& font, const Screen& screen) {
  int report[2];
  if (::pipe(report) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::malloc_trim(0);
    long growth = -1;
    if (std::ofstream("/proc/self/clear_refs") << "5" << std::flush) {
      const long before = status_kib("VmRSS");
      TerminalPicture picture(setup, font);
      picture.before_paint(screen);
      const std::size_t bytes = picture.after_paint(true, true).size();
      const long peak = status_kib("VmHWM");
      if (bytes > 0 && before >= 0 && peak >= 0) growth = peak - before;
    }
    (void)!::write(report[1], &growth, sizeof growth);
    ::_exit(0);
  }
  ::close(report[1]);
  long growth = -1;
  if (::read(report[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth)) growth = -1;
  ::close(report[0]);
  ::waitpid(pid, nullptr, 0);
  return growth;
}

// The relief for a terminal that says its cells are 2000 x 2000 pixels and
// its text area near INT_MAX: the largest picture the program makes, in
// sixel (arg 0) or kitty (arg 1). Its time, its bytes, and the peak memory
// it takes.
void BM_PictureForTheLargestCellsTold(benchmark::State& state) {
  const auto fonts = bench::fonts_or_skip(state);
  if (!fonts) return;
  TerminalGraphics hostile = read_graphics_answers("\033[6;2000;2000t\033[4;2147483647;2147483647t\033[?62;4c");
  PictureSetup setup = choose_picture(state.range(0) == 0 ? "sixel" : "kitty", hostile);
  const Screen screen = relief_page();
  std::size_t bytes = 0;
  for (auto _ : state) {
    TerminalPicture picture(setup, fonts->graphics);
    picture.before_paint(screen);
    bytes = picture.after_paint(true, true).size();
  }
  state.counters["pixels"] = static_cast<double>(setup.size.width) * setup.size.height;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["peak_growth_KiB"] = static_cast<double>(picture_peak_growth_kib(setup, fonts->graphics, screen));
  // A common terminal's picture beside it.
  state.counters["peak_growth_KiB_10x20"] = static_cast<double>(
      picture_peak_growth_kib({setup.protocol, {800, 500}, false, {}}, fonts->graphics, screen));
}
BENCHMARK(BM_PictureForTheLargestCellsTold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelm
