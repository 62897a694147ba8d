/*
 * Paints straight into the RGB bytes of one image, three to a pixel: the renderer's page is
 * lengthened by the bar's rows, then the cursor and the message are drawn over it.
 * same_window_frame() has to compare what this drawing depends on, so a new input to the picture
 * needs a matching comparison there, or a change would pass as the same frame.
 */
#include "window/frame.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "screen/palette.h"
#include "window/layout.h"

namespace pelm {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kBarMargin = 1;  // cells before the text
constexpr int kBarColumns = kTextCols - kBarMargin;

void fill_row(std::uint8_t* out, int pixels, Rgb color) {
  for (int x = 0; x < pixels; ++x, out += 3) {
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
  }
}

void draw_glyph_row(std::uint8_t* out, std::uint32_t bits, Rgb ink) {
  for (int x = 0; x < kCellWidth; ++x, out += 3) {
    // Bit 7 is the leftmost pixel, so 0xF0 lights the left four. Unlit pixels are skipped and keep
    // the colour already there.
    if (((bits >> (kCellWidth - 1 - x)) & 1U) == 0) continue;
    out[0] = ink.r;
    out[1] = ink.g;
    out[2] = ink.b;
  }
}

void draw_message_bar(Image& frame, std::string_view message, const BitmapFont& font) {
  const Rgb ink = kVgaPalette[kMessageBarInk];
  const std::string_view shown = message.substr(0, std::min<std::size_t>(message.size(), kBarColumns));
  for (int y = 0; y < kMessageBarHeight; ++y) {
    std::uint8_t* row = frame.row(kPictureHeight + y);
    fill_row(row, kWindowBaseWidth, kVgaPalette[kMessageBarPaper]);
    std::uint8_t* cell = row + kBarMargin * kCellWidth * 3;
    for (const char ch : shown) {
      // The cast keeps bytes from 0x80 up as glyphs 128 to 255; where char is signed they would
      // turn negative.
      draw_glyph_row(cell, font.row(static_cast<std::uint8_t>(ch), y), ink);
      cell += kCellWidth * 3;
    }
  }
}

// The column has no upper limit here because draw_cursor() brings it back to 80. The other limits
// keep its cell lookup and its writes on the page.
bool cursor_on_show(const Screen& screen) {
  return screen.mode == ScreenMode::kText && screen.cursor_shown && screen.cursor_row >= 1 &&
         screen.cursor_row <= kTextRows && screen.cursor_col >= 1;
}

// After a character in column 80 the cursor waits at 81; it shows in 80.
void draw_cursor(Image& frame, const Screen& screen) {
  const int col = std::min(screen.cursor_col, kTextCols);
  const Rgb ink = kVgaPalette[screen.text.at(screen.cursor_row, col).fg & 15];
  for (int line = kCursorFirstLine; line <= kCursorLastLine; ++line) {
    fill_row(frame.row((screen.cursor_row - 1) * kCellHeight + line) + (col - 1) * kCellWidth * 3, kCellWidth, ink);
  }
}

}  // namespace

Image render_window_frame(const Screen& screen, const Fonts& fonts, bool blink_visible) {
  std::vector<std::uint8_t> rgb = render_screen(screen, fonts, blink_visible).rgb();
  // Appending 640 x 16 x 3 = 30720 bytes leaves the page where it was only because page and window
  // are equally wide.
  rgb.resize(static_cast<std::size_t>(kWindowBaseWidth) * kWindowBaseHeight * 3);
  Image frame(kWindowBaseWidth, kWindowBaseHeight, std::move(rgb));
  if (cursor_on_show(screen)) draw_cursor(frame, screen);
  draw_message_bar(frame, screen.message, fonts.text);
  return frame;
}

bool same_window_frame(const Screen& a, const Screen& b) {
  if (a.mode != b.mode || a.message != b.message) return false;
  if (cursor_on_show(a) != cursor_on_show(b)) return false;
  if (cursor_on_show(a) && (a.cursor_row != b.cursor_row || a.cursor_col != b.cursor_col)) return false;
  if (a.mode == ScreenMode::kText) return a.text == b.text;
  return a.bitmap == b.bitmap && a.overlay == b.overlay;
}

bool has_blinking(const Screen& screen) {
  if (screen.mode != ScreenMode::kText) return false;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kTextCols; ++col) {
      if (screen.text.at(row, col).blink) return true;
    }
  }
  return false;
}

Image inverted(Image image) {
  for (int y = 0; y < image.height(); ++y) {
    std::uint8_t* row = image.row(y);
    for (int i = 0; i < image.width() * 3; ++i) row[i] = static_cast<std::uint8_t>(255 - row[i]);
  }
  return image;
}

}  // namespace pelm
