#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "common/number_format.h"
#include "common/number_parse.h"

namespace pelm {
namespace {

// What the program shows and stores: raw values, legend levels, the
// comparison's percentages, the edge report's small angles and offsets, and
// the exponent forms at both ends.
constexpr std::array<float, 12> kValues = {0.0F, 17.0F, 255.0F, -3.5F, 0.05F, 0.005041F,
                                           123.4567F, -0.0F, 12345678.0F, 1e-20F, 3.4e38F, 99.99999F};

// Frame file lines and operator entries, a few with trailing text or none.
constexpr std::array<std::string_view, 10> kTexts = {"17", "255", "0", "-3.5", ".05",
                                                     "5.041E-03", "1.234568E+07", "123.4567", "12.5xyz", "abc"};

void BM_FormatNumber(benchmark::State& state) {
  for (auto _ : state) {
    for (float v : kValues) benchmark::DoNotOptimize(format_number(v));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kValues.size()));
}
BENCHMARK(BM_FormatNumber);

void BM_ParseLeadingNumber(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view t : kTexts) benchmark::DoNotOptimize(parse_leading_number(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kTexts.size()));
}
BENCHMARK(BM_ParseLeadingNumber);

// A pasted or corrupted line of any length: a run of leading zeros, digits
// past the rounding's reach, and an exponent that the zeros bring back into
// range. The time per byte should not grow with the length.
void BM_ParseLongNumber(benchmark::State& state) {
  const auto part = static_cast<std::size_t>(state.range(0)) / 4;
  const std::string text = "0." + std::string(part, '0') + std::string(part, '7') + "E+" + std::string(part, '0') +
                           std::to_string(part + 5);
  for (auto _ : state) benchmark::DoNotOptimize(parse_leading_number(text));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_ParseLongNumber)->RangeMultiplier(16)->Range(1 << 10, 1 << 26)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelm
