/*
 * Times two steps apart for a text page and a relief picture: turning the page into an image, and
 * encoding an image as PNG. Each benchmark fetches fonts first and returns before its loop if
 * there are none. Pages and screens are built ahead of the loop, so drawing them is not in the
 * measured time.
 */
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench_support.h"
#include "screen/graphics.h"
#include "picture/png_file.h"
#include "screen/screen.h"
#include "picture/screen_renderer.h"
#include "random_frame.h"
#include "view/relief.h"

namespace pelm {
namespace {

// Writes one cell per byte, rightwards from col, with no wrapping or bounds check, so the text
// must fit in the row. The cast keeps bytes such as 0xC9 at 201 where char is signed.
void put(TextGrid& page, int row, int col, const std::string& text, std::uint8_t fg, std::uint8_t bg) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    page.at(row, col + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(text[i]), fg, bg, false};
  }
}

// A menu-like page: a double frame, lines of text, a row of colour blocks
// and one blinking prompt.
TextGrid menu_page() {
  TextGrid page;
  page.fill(Cell{' ', 7, 1, false});
  // The corner is at column 5, the 70 bars at 6 to 75 and the right corner at 76, which is where
  // the side bars below go.
  put(page, 2, 5, "\xC9" + std::string(70, '\xCD') + "\xBB", 14, 1);
  for (int row = 3; row < 20; ++row) {
    put(page, row, 5, "\xBA", 14, 1);
    put(page, row, 76, "\xBA", 14, 1);
    put(page, row, 10, "Menu line " + std::to_string(row) + ": measure, compare, store \xB0\xB1\xB2\xDB", 15, 1);
  }
  put(page, 20, 5, "\xC8" + std::string(70, '\xCD') + "\xBC", 14, 1);
  // Blocks are three cells wide and start four apart: colour 0 at column 5, colour 15 at 65.
  for (int c = 0; c < 16; ++c) put(page, 22, 5 + 4 * c, "\xDB\xDB\xDB", static_cast<std::uint8_t>(c), 0);
  put(page, 24, 5, "Choice?", 12, 0);
  // Set after put, which writes blink as false; only the first letter blinks.
  page.at(24, 5).blink = true;
  return page;
}

Screen relief_screen() {
  Screen screen;
  Graphics graphics(screen);
  graphics.enter_graphics_mode();
  draw_relief(graphics, random_frame());
  put(screen.overlay, 1, 1, "Relief  press any key", 15, 0);
  return screen;
}

void BM_RenderTextPage(benchmark::State& state) {
  const auto fonts = bench::fonts_or_skip(state);
  if (!fonts) return;
  const TextGrid page = menu_page();
  for (auto _ : state) benchmark::DoNotOptimize(render_text_page(page, fonts->text));
  state.SetItemsProcessed(state.iterations() * kTextRows * kTextCols);
}
BENCHMARK(BM_RenderTextPage)->Unit(benchmark::kMicrosecond);

void BM_RenderGraphicsPage(benchmark::State& state) {
  const auto fonts = bench::fonts_or_skip(state);
  if (!fonts) return;
  const Screen screen = relief_screen();
  for (auto _ : state) benchmark::DoNotOptimize(render_graphics_page(screen.bitmap, screen.overlay, fonts->graphics));
  state.counters["lit_pixels"] = static_cast<double>(screen.bitmap.lit());
}
BENCHMARK(BM_RenderGraphicsPage)->Unit(benchmark::kMicrosecond);

void run_encode(benchmark::State& state, const Image& image) {
  std::size_t size = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> png = encode_png(image);
    size = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(size);
  // Throughput counts the raw RGB bytes going in, not the PNG bytes coming out.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.rgb().size()));
}

void BM_EncodePngTextPage(benchmark::State& state) {
  const auto fonts = bench::fonts_or_skip(state);
  if (fonts) run_encode(state, render_text_page(menu_page(), fonts->text));
}
BENCHMARK(BM_EncodePngTextPage)->Unit(benchmark::kMicrosecond);

void BM_EncodePngGraphicsPage(benchmark::State& state) {
  const auto fonts = bench::fonts_or_skip(state);
  if (!fonts) return;
  const Screen screen = relief_screen();
  run_encode(state, render_graphics_page(screen.bitmap, screen.overlay, fonts->graphics));
}
BENCHMARK(BM_EncodePngGraphicsPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelm
