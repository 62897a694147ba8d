#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "screen/palette.h"

namespace pelm {

// A picture in 8-bit RGB, rows top to bottom, three bytes a pixel: the
// layout a PNG encoder and a window texture both take as they are.
class Image {
 public:
  Image() = default;
  Image(int width, int height, Rgb fill = {0, 0, 0}) : width_(checked(width)), height_(checked(height)) {
    rgb_.resize(static_cast<std::size_t>(width_) * height_ * 3);  // black
    if (fill == Rgb{0, 0, 0}) return;
    // Through a local pointer: a byte store may alias the vector's own
    // fields, and reloading them for every byte costs several times the fill.
    std::uint8_t* const bytes = rgb_.data();
    const std::size_t size = rgb_.size();
    for (std::size_t i = 0; i < size; i += 3) {
      bytes[i] = fill.r;
      bytes[i + 1] = fill.g;
      bytes[i + 2] = fill.b;
    }
  }
  // Takes `rgb` as the pixels; it must hold exactly width x height x 3 bytes.
  Image(int width, int height, std::vector<std::uint8_t> rgb)
      : width_(checked(width)), height_(checked(height)), rgb_(std::move(rgb)) {
    if (rgb_.size() != static_cast<std::size_t>(width_) * height_ * 3) {
      throw std::invalid_argument("image bytes do not match its size");
    }
  }

  int width() const { return width_; }
  int height() const { return height_; }
  bool contains(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }

  // (x, y) must lie on the image.
  Rgb get(int x, int y) const {
    const std::uint8_t* p = &rgb_[offset(x, y)];
    return {p[0], p[1], p[2]};
  }
  void set(int x, int y, Rgb color) {
    std::uint8_t* p = &rgb_[offset(x, y)];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
  }

  const std::vector<std::uint8_t>& rgb() const { return rgb_; }
  // The first byte of row y, for code that fills whole rows at once.
  std::uint8_t* row(int y) { return rgb_.data() + offset(0, y); }
  const std::uint8_t* row(int y) const { return rgb_.data() + offset(0, y); }

  bool operator==(const Image&) const = default;

 private:
  static int checked(int size) {
    if (size < 0) throw std::invalid_argument("negative image size");
    return size;
  }
  std::size_t offset(int x, int y) const { return (static_cast<std::size_t>(y) * width_ + x) * 3; }

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace pelm
