#include "picture/png_file.h"

#include <png.h>

#include <string>

#include "common/error.h"

namespace pelm {
namespace {

// Far beyond any picture of the screen; a bigger header is a damaged file
// or one that would take the memory.
constexpr png_uint_32 kMaxSide = 16384;

// Frees what libpng holds for a png_image on every way out.
class PngImage {
 public:
  PngImage() {
    image_.version = PNG_IMAGE_VERSION;
    image_.opaque = nullptr;
  }
  ~PngImage() { png_image_free(&image_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  png_image& get() { return image_; }

 private:
  png_image image_{};
};

[[noreturn]] void fail(int code, const char* what, const png_image& image) {
  throw Error(code, std::string(what) + ": " + image.message);
}

}  // namespace

std::vector<std::uint8_t> encode_png(const Image& image) {
  PngImage png;
  png_image& header = png.get();
  header.width = static_cast<png_uint_32>(image.width());
  header.height = static_cast<png_uint_32>(image.height());
  header.format = PNG_FORMAT_RGB;
  // The bound lets one pass do: asking for the size first would compress twice.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(header);
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&header, bytes.data(), &size, 0, image.rgb().data(), 0, nullptr)) {
    fail(kIllegalFunctionCall, "cannot encode PNG", header);
  }
  bytes.resize(size);
  return bytes;
}

Image decode_png(std::span<const std::uint8_t> png_bytes) {
  PngImage png;
  png_image& header = png.get();
  if (!png_image_begin_read_from_memory(&header, png_bytes.data(), png_bytes.size())) {
    fail(kPathFileAccessError, "not a PNG file", header);
  }
  if (header.width > kMaxSide || header.height > kMaxSide) {
    throw Error(kPathFileAccessError,
                "PNG picture too big: " + std::to_string(header.width) + " x " + std::to_string(header.height));
  }
  header.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(header));
  if (!png_image_finish_read(&header, nullptr, rgb.data(), 0, nullptr)) {
    fail(kPathFileAccessError, "damaged PNG file", header);
  }
  return Image(static_cast<int>(header.width), static_cast<int>(header.height), std::move(rgb));
}

void write_png_file(FileSystem& files, const std::string& name, const Image& image) {
  const std::vector<std::uint8_t> png = encode_png(image);
  const std::unique_ptr<OutputFile> file = files.create_replacing(name);
  file->write(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  file->commit();
}

}  // namespace pelm
