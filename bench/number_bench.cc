#include <benchmark/benchmark.h>

#include <array>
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

}  // namespace
}  // namespace pelm
