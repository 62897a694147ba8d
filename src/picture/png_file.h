#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture/image.h"

namespace pelm {

// The image as an 8-bit RGB PNG file's bytes.
std::vector<std::uint8_t> encode_png(const Image& image);

// A PNG file's picture in 8-bit RGB, whatever its own colour type; a
// transparent part shows over black. Raises pelm::Error 75 for bytes that
// are no PNG, a damaged one, or one wider or higher than 16384.
Image decode_png(std::span<const std::uint8_t> png);

// encode_png() into the file at `path`, replacing it in one step (see
// write_file_atomically).
void write_png_file(const std::string& path, const Image& image);

}  // namespace pelm
