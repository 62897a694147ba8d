#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelm {

// The whole contents of the file at `path`, or nothing when it is missing
// or cannot be read.
std::optional<std::vector<std::uint8_t>> read_binary_file(const std::string& path);

// Puts `bytes` in place of the file at `path` in one step, safely on disk:
// a reader sees the old file or the new one, never a part. On failure the
// old file is left as it was, nothing else is left behind, and pelm::Error
// carries the code for errno and a message with the path.
void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace pelm
