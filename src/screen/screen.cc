/*
 * Moves a text page up by one row and reads a row out as bytes.
 */
#include "screen/screen.h"

#include <algorithm>

namespace pelm {

void TextGrid::scroll_up(const Cell& blank) {
  // The ranges overlap, but the target starts before the source, which std::copy allows.
  std::copy(cells_.begin() + kTextCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kTextCols, cells_.end(), blank);
  changes_.mark_all();
}

std::string TextGrid::row_bytes(int row) const {
  std::string out;
  out.reserve(kTextCols);
  for (int col = 1; col <= kTextCols; ++col) out += static_cast<char>(at(row, col).ch);
  return out;
}

}  // namespace pelm
