#pragma once

#include <cstdint>
#include <functional>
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

// Puts `bytes` in a new file, never in place of one: under the first of
// name_for(1), name_for(2), ... name_for(tries) that no file holds yet, all
// in one folder. The file appears whole or not at all, as
// write_file_atomically. Returns the path taken. Raises pelm::Error as
// write_file_atomically does, or 75 when every name is taken.
std::string write_new_file(std::span<const std::uint8_t> bytes, const std::function<std::string(int number)>& name_for,
                           int tries);

}  // namespace pelm
