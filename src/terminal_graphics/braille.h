#pragma once

#include "screen/screen.h"

namespace pelm {

// The braille character that stands for the 8 x 8 pixels under text cell
// (row, col), both from 1. Each of its 2 x 4 dots covers a block 4 pixels
// wide and 2 tall and is raised when any pixel of the block is set, so a
// one-pixel line never vanishes on the terminal.
char32_t braille_cell(const Bitmap& bitmap, int row, int col);

}  // namespace pelm
