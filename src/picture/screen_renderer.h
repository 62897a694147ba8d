#pragma once

#include "picture/bitmap_font.h"
#include "picture/image.h"
#include "screen/screen.h"

namespace pelm {

// The two fonts a picture of the screen needs: 8 x 16 for the text page,
// 8 x 8 for text over the graphics page.
struct Fonts {
  BitmapFont text;      // 8 x 16
  BitmapFont graphics;  // 8 x 8
};

// Both from the installed console-data package (see load_console_font).
Fonts load_console_fonts();

inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 400;

// The text page as a colour display shows it: 640 x 400, 80 x 25 cells of
// 8 x 16, each glyph in its cell's foreground over its background. A
// blinking cell shows its glyph when `blink_visible`, only its background
// otherwise. Raises std::invalid_argument for a font that is not 8 x 16.
Image render_text_page(const TextGrid& text, const BitmapFont& font8x16, bool blink_visible = true);

// The graphics page: 640 x 400, each of the 200 pixel rows shown twice, lit
// pixels white on black. Each overlay cell that holds text covers its 8 x 8
// pixels of the page with its glyph, white on black. Raises
// std::invalid_argument for a font that is not 8 x 8.
Image render_graphics_page(const Bitmap& bitmap, const TextGrid& overlay, const BitmapFont& font8x8);

// The page of the screen's mode.
Image render_screen(const Screen& screen, const Fonts& fonts, bool blink_visible = true);

// Each pixel as a `factor` x `factor` square (factor 1 or more).
Image scale_image(const Image& image, int factor);

}  // namespace pelm
