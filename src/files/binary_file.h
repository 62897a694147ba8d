#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelm {

// The whole contents of the regular file at `path`, of at most `max_bytes`
// bytes; nothing when it is missing or cannot be read. What is no regular
// file (a FIFO that would never end, a link to /dev/zero that would never
// stop), or one bigger than `max_bytes`, raises pelm::Error 75 at once,
// without waiting on it or reading past the bound. Writes go through
// FileSystem.
std::optional<std::vector<std::uint8_t>> read_binary_file(const std::string& path, std::size_t max_bytes);

}  // namespace pelm
