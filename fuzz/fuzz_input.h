#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakes/string_lines.h"

namespace pelm::fuzz {

inline void require(bool holds, const char* target, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// The file a harness reads, from the fuzzer's bytes: the first byte picks
// the size of the blocks the file is read in (1 to 128 bytes, or 64 KiB),
// so that line ends fall on every boundary; in the rest, a byte 0xFF and the
// one after it (k) repeat the byte before them k * k times, so that lines
// far longer than the fuzzer's inputs come cheaply. The file stops growing
// at kMaxFileBytes, which keeps each run quick.
struct FileInput {
  std::size_t block_size = 64 * 1024;
  std::string content;
};

inline constexpr std::size_t kMaxFileBytes = 128 * 1024;

inline FileInput file_input(const std::uint8_t* data, std::size_t size) {
  FileInput input;
  if (size == 0) return input;
  if (data[0] < 128) input.block_size = data[0] + 1U;
  for (std::size_t i = 1; i < size && input.content.size() < kMaxFileBytes; ++i) {
    if (data[i] == 0xFF && i + 1 < size && !input.content.empty()) {
      const std::size_t k = data[++i];
      input.content.append(std::min(k * k, kMaxFileBytes - input.content.size()), input.content.back());
    } else {
      input.content.push_back(static_cast<char>(data[i]));
    }
  }
  return input;
}

using pelm::model_lines;  // the lines a harness checks the code against

}  // namespace pelm::fuzz
