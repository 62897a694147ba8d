// The relief as a terminal picture: what it costs to make the bytes of one
// picture, and how many bytes go to the terminal.
#include <benchmark/benchmark.h>

#include <optional>

#include "bench_support.h"
#include "screen/graphics.h"
#include "picture/screen_renderer.h"
#include "terminal/image.h"
#include "terminal/picture.h"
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

}  // namespace
}  // namespace pelm
