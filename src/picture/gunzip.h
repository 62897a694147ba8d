#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pelm {

// Whether `bytes` begin as a gzip stream does.
bool is_gzip(std::span<const std::uint8_t> bytes);

// The data of a gzip stream. Raises pelm::Error 75 on a damaged stream or
// one that would unpack to more than `limit` bytes, 62 on one cut short.
std::vector<std::uint8_t> gunzip(std::span<const std::uint8_t> bytes, std::size_t limit);

}  // namespace pelm
