#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The line rules written out plainly, on the whole text at once: lines end
// at LF, a CR just before the LF (or just before the end) belongs to the
// line end, and a last line without a line end is still a line.
inline std::vector<std::string> model_lines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const std::size_t lf = content.find('\n', pos);
    const std::size_t end = lf == std::string::npos ? content.size() : lf;
    std::string line = content.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = lf == std::string::npos ? content.size() : lf + 1;
  }
  return lines;
}

}  // namespace pelm::fuzz
