#pragma once

#include <string>

#include "picture/image.h"

namespace pelm {

// The bytes that show pictures in a terminal, for the two ways terminals
// know.

// The image as one sixel string (DCS q ... ST) with a palette of the
// colours it holds, at most 256, each pixel its own colour: no dithering.
// Sixel gives colours in whole percents, so black, white and the levels
// that are whole percents (0, 51, 102 ...) come out exact and the rest
// within 1. Raises std::invalid_argument for an image with more colours,
// or with fewer than 6 rows (one band of sixels: libsixel puts such a
// picture a band too low).
std::string sixel_image(const Image& image);

// Kitty's graphics protocol: the image as PNG, sent in pieces of 4096
// base64 characters as image `id`, placed at the cursor over `cols` x
// `rows` cells without moving the cursor, the terminal's answers turned
// off.
std::string kitty_image(const Image& image, unsigned id, int cols, int rows);
// Takes image `id` off the screen and out of the terminal's memory.
std::string kitty_delete(unsigned id);

// The image drawn to `width` x `height` (each at least 1). Each pixel of the
// result takes each colour at its brightest among the pixels it covers, so
// that a light line one pixel wide stays whole when the picture is made
// smaller; made larger, each pixel is repeated.
Image fit_image(const Image& image, int width, int height);

}  // namespace pelm
