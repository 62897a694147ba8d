/*
 * Draws a screen into an RGB image of fixed size. render_screen() picks the text or the graphics
 * path by the screen's mode; both check the font's size once and then write pixels straight into
 * the image's rows. Graphics rows are drawn once and copied downwards to fill the picture's
 * height, and scale_image() enlarges a finished image in the same way.
 */
#include "picture/screen_renderer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "screen/palette.h"

namespace pelm {
namespace {

constexpr int kCellWidth = 8;
constexpr int kTextCellHeight = 16;
constexpr int kOverlayCellHeight = 8;
// The picture height must be a whole multiple of the page height, or the division would leave rows
// at the bottom black.
constexpr int kRowRepeat = kPictureHeight / kGraphicsHeight;
constexpr Rgb kInk{255, 255, 255};
constexpr Rgb kPaper{0, 0, 0};

// The drawing loops use the fixed cell sizes and never ask the font, so a font of another size has
// to be stopped here.
void require_size(const BitmapFont& font, int width, int height) {
  if (font.width() != width || font.height() != height) {
    throw std::invalid_argument("the font must have glyphs " + std::to_string(width) + " x " + std::to_string(height));
  }
}

void put(std::uint8_t* pixel, Rgb color) {
  pixel[0] = color.r;
  pixel[1] = color.g;
  pixel[2] = color.b;
}

// One 8-pixel row of a glyph, starting at `out`.
void put_glyph_row(std::uint8_t* out, std::uint32_t bits, Rgb ink, Rgb paper) {
  const Rgb colors[2] = {paper, ink};
  // The highest of the 8 bits is the leftmost pixel: 0x81 inks x = 0 and x = 7 and leaves the six
  // between them as paper.
  for (int x = 0; x < kCellWidth; ++x, out += 3) put(out, colors[(bits >> (kCellWidth - 1 - x)) & 1U]);
}

void draw_text_cell(Image& image, int row, int col, const Cell& cell, const BitmapFont& font, bool blink_visible) {
  // The masks keep the palette index in range whatever the cell holds: 0 to 15 for ink, 0 to 7 for
  // paper.
  const Rgb ink = kVgaPalette[cell.fg & 15];
  const Rgb paper = kVgaPalette[cell.bg & 7];
  const bool hidden = cell.blink && !blink_visible;
  const int top = (row - 1) * kTextCellHeight;
  for (int y = 0; y < kTextCellHeight; ++y) {
    // A hidden cell is still drawn, with no bits set, so its background colour stays.
    const std::uint32_t bits = hidden ? 0 : font.row(cell.ch, y);
    // Column 2 starts 1 * 8 * 3 = 24 bytes into the row.
    put_glyph_row(image.row(top + y) + (col - 1) * kCellWidth * 3, bits, ink, paper);
  }
}

// Row y of the 640-pixel graphics page, with the overlay's glyphs over it.
void draw_graphics_row(std::uint8_t* out, const Bitmap& bitmap, const TextGrid& overlay, const BitmapFont& font,
                       int y) {
  // Overlay rows count from 1: y = 17 falls in text row 3, and in row 1 of its glyphs.
  const int text_row = y / kOverlayCellHeight + 1;
  for (int col = 1; col <= kTextCols; ++col, out += kCellWidth * 3) {
    const std::uint8_t ch = overlay.at(text_row, col).ch;
    if (ch != Screen::kNoText) {
      // The glyph fills the whole cell, paper included, so the bitmap does not show through around
      // the letter.
      put_glyph_row(out, font.row(ch, y % kOverlayCellHeight), kInk, kPaper);
      continue;
    }
    const int left = (col - 1) * kCellWidth;
    for (int x = 0; x < kCellWidth; ++x) put(out + x * 3, bitmap.get(left + x, y) ? kInk : kPaper);
  }
}

}  // namespace

Fonts load_console_fonts() { return Fonts{load_console_font(16), load_console_font(8)}; }

Image render_text_page(const TextGrid& text, const BitmapFont& font8x16, bool blink_visible) {
  require_size(font8x16, kCellWidth, kTextCellHeight);
  Image image(kPictureWidth, kPictureHeight);
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kTextCols; ++col) {
      draw_text_cell(image, row, col, text.at(row, col), font8x16, blink_visible);
    }
  }
  return image;
}

Image render_graphics_page(const Bitmap& bitmap, const TextGrid& overlay, const BitmapFont& font8x8) {
  require_size(font8x8, kCellWidth, kOverlayCellHeight);
  Image image(kPictureWidth, kPictureHeight);
  const std::size_t row_bytes = static_cast<std::size_t>(kPictureWidth) * 3;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    std::uint8_t* first = image.row(y * kRowRepeat);
    draw_graphics_row(first, bitmap, overlay, font8x8, y);
    // Copies the finished row into the ones below it instead of drawing it again.
    for (int again = 1; again < kRowRepeat; ++again) std::memcpy(image.row(y * kRowRepeat + again), first, row_bytes);
  }
  return image;
}

Image render_screen(const Screen& screen, const Fonts& fonts, bool blink_visible) {
  // Only the text page takes blink_visible; the graphics path ignores it.
  if (screen.mode == ScreenMode::kText) return render_text_page(screen.text, fonts.text, blink_visible);
  return render_graphics_page(screen.bitmap, screen.overlay, fonts.graphics);
}

Image scale_image(const Image& image, int factor) {
  if (factor < 1) throw std::invalid_argument("scale factor must be 1 or more");
  Image scaled(image.width() * factor, image.height() * factor);
  const std::size_t row_bytes = static_cast<std::size_t>(scaled.width()) * 3;
  for (int y = 0; y < image.height(); ++y) {
    std::uint8_t* out = scaled.row(y * factor);
    const std::uint8_t* in = image.row(y);
    for (int x = 0; x < image.width(); ++x, in += 3) {
      // With a factor of 3 the source pixel (2, 1) fills columns 6 to 8 of row 3, and the copies
      // below add rows 4 and 5.
      for (int i = 0; i < factor; ++i, out += 3) std::memcpy(out, in, 3);
    }
    for (int again = 1; again < factor; ++again) {
      // Asks for the row's start again, since out has by now moved to its end.
      std::memcpy(scaled.row(y * factor + again), scaled.row(y * factor), row_bytes);
    }
  }
  return scaled;
}

}  // namespace pelm
