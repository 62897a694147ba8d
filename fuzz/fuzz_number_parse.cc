// The number reader against the C library's strtof, which reads the same
// syntax (in the "C" locale the fuzzer runs in) and rounds correctly: for any
// text, both must take the same characters and give the same single, bit for
// bit, with an overflow exactly when strtof gives an infinity.
//
// Long runs are what the reader's digit cut and exponent saturation are for,
// and a fuzzer seldom types a million zeros, so the input is expanded first:
// a byte 0xFF and a count byte k after it repeat the byte before the 0xFF
// k * k more times, up to a quarter megabyte in all: far past the 200 digits
// the reader keeps; the unit tests take it to millions.

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/number_parse.h"

namespace {

constexpr unsigned char kRepeat = 0xFF;
constexpr std::size_t kMaxText = 1u << 18;

// The harness's own loops are kept out of the coverage the fuzzer steers by:
// it should follow the reader's branches, and tracing every compare of a long
// text here would take most of the time.
#define PELM_NOT_COVERED __attribute__((no_sanitize("coverage")))

PELM_NOT_COVERED std::string expanded(const std::uint8_t* data, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != kRepeat) {
      text += static_cast<char>(data[i]);
    } else if (i + 1 < size && !text.empty()) {
      const std::size_t count = std::size_t{data[i + 1]} * data[i + 1];
      text.append(std::min(count, kMaxText - std::min(kMaxText, text.size())), text.back());
      ++i;
    }
  }
  return text;
}

// strtof also takes blanks, hex, "inf" and "nan", which the reader does not;
// none of them can start within the characters a decimal number is made of,
// and the reader looks at nothing past those.
PELM_NOT_COVERED std::string number_chars(const std::string& text) {
  std::size_t end = 0;
  while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '+' ||
                               text[end] == '-' || text[end] == '.' || text[end] == 'e' || text[end] == 'E')) {
    ++end;
  }
  return text.substr(0, end);
}

[[noreturn]] void report(const std::string& text, const pelm::ParsedNumber& ours, float expected, std::size_t taken) {
  std::fprintf(stderr, "text (%zu chars) starting \"%.60s\"\n", text.size(), text.c_str());
  std::fprintf(stderr, "reader: %a, %zu chars, overflow %d; strtof: %a, %zu chars\n",
               static_cast<double>(ours.value), ours.length, ours.overflow ? 1 : 0, static_cast<double>(expected), taken);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = expanded(data, size);
  const pelm::ParsedNumber ours = pelm::parse_leading_number(text);
  const std::string strtof_text = number_chars(text);
  char* end = nullptr;
  const float expected = std::strtof(strtof_text.c_str(), &end);
  const auto taken = static_cast<std::size_t>(end - strtof_text.c_str());
  if (ours.length != taken || std::bit_cast<std::uint32_t>(ours.value) != std::bit_cast<std::uint32_t>(expected) ||
      ours.overflow != std::isinf(expected)) {
    report(text, ours, expected, taken);
  }
  return 0;
}
