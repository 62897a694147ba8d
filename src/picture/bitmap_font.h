#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelm {

// 256 glyphs, one for each code page 437 byte, each width x height pixels.
class BitmapFont {
 public:
  // `rows` holds height rows for each of the 256 glyphs, glyph by glyph; in a
  // row, pixel x is bit (width - 1 - x). Width is 1..32.
  BitmapFont(int width, int height, std::vector<std::uint32_t> rows, std::bitset<256> by_position = {});

  int width() const { return width_; }
  int height() const { return height_; }
  // Row y of the glyph for `byte`, pixel x in bit (width - 1 - x).
  std::uint32_t row(std::uint8_t byte, int y) const { return rows_[static_cast<std::size_t>(byte) * height_ + y]; }
  bool lit(std::uint8_t byte, int x, int y) const { return (row(byte, y) >> (width_ - 1 - x)) & 1U; }

  // The bytes whose glyph is the font's glyph of that number rather than one
  // found by its character: the font has no Unicode table, or its table
  // lacks the character. Such a glyph is right only if the font is laid out
  // in code page 437 order.
  const std::bitset<256>& by_position() const { return by_position_; }

  bool operator==(const BitmapFont&) const = default;

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> rows_;
  std::bitset<256> by_position_;
};

// Reads a PC Screen Font, version 1 or 2, plain or gzip-compressed. Each
// code page 437 byte gets the glyph the font's Unicode table gives for the
// byte's character; without a table, or for a character the table lacks,
// the glyph at the byte's own position (none: blank). Raises pelm::Error on a
// file that ends early or is no such font.
BitmapFont parse_psf(std::span<const std::uint8_t> bytes);

// The whole contents of a file, or nothing when it is missing or cannot be
// read; what is refused (no regular file, too big) raises pelm::Error.
using FileReader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path)>;

// A font file as load_console_font reads it: a regular file only, never
// waited on, of a size a font can have (read_binary_file).
std::optional<std::vector<std::uint8_t>> read_font_file(const std::string& path);

// Where the console-data package puts its fonts.
inline constexpr const char* kConsoleFontFolder = "/usr/share/consolefonts";

// The console-data fonts with 8 x `height` glyphs (height 8 or 16), best
// first; none for other heights.
std::vector<std::string> console_font_names(int height);

// The first of `names` in `folder` that reads and is a font of 8 x `height`
// glyphs. Raises pelm::Error 53 naming the folder and the console-data
// package when there is none.
BitmapFont load_first_font(const std::string& folder, const std::vector<std::string>& names, int height,
                           const FileReader& read);

// `base` with the glyph of each of `bytes` taken from `donor`, where the
// donor's Unicode table names that byte's character; the other bytes, and
// those the donor lacks, keep base's glyph. Raises std::invalid_argument for
// fonts of different sizes.
BitmapFont with_glyphs_from(const BitmapFont& base, const BitmapFont& donor, std::span<const std::uint8_t> bytes);

// The best console-data font of 8 x `height` glyphs (8 or 16) in `folder`.
// The 8 x 8 one has its three glyphs that are not code page 437 put right
// from a font of the same design that has a Unicode table, where that font
// is there.
BitmapFont load_console_font(const std::string& folder, int height, const FileReader& read);

// The same from the installed console-data package.
BitmapFont load_console_font(int height);

}  // namespace pelm
