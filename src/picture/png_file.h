#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture/image.h"
#include "services/file_system.h"

namespace pelm {

// The image as an 8-bit RGB PNG file's bytes.
std::vector<std::uint8_t> encode_png(const Image& image);

// A PNG file's picture in 8-bit RGB, whatever its own colour type; a
// transparent part shows over black. Raises pelm::Error 75 for bytes that
// are no PNG, a damaged one, or one wider or higher than 16384.
Image decode_png(std::span<const std::uint8_t> png);

// encode_png() into the file `name` of `files`, replacing it in one step.
void write_png_file(FileSystem& files, const std::string& name, const Image& image);

}  // namespace pelm
