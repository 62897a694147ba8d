/*
 * Builds a word row by row from a small table of dot patterns, doubling each dot sideways into two
 * columns. The rows come out as wide as big_width() says, whether or not a letter has a shape.
 */
#include "station_screen/big_word.h"

#include <cstddef>

namespace pelm {
namespace {

constexpr char kBlock = '\xDB';

struct Shape {
  char letter;
  std::array<std::string_view, kBigRows> dots;  // '#' a dot, three a row
};

constexpr Shape kShapes[] = {
    {'A', {"###", "# #", "###", "# #", "# #"}},
    {'F', {"###", "#  ", "## ", "#  ", "#  "}},
    {'I', {"###", " # ", " # ", " # ", "###"}},
    {'L', {"#  ", "#  ", "#  ", "#  ", "###"}},
    {'P', {"###", "# #", "###", "#  ", "#  "}},
    {'S', {"###", "#  ", "###", "  #", "###"}},
};

// Null for a letter without a shape, lower-case ones included; big_word() then draws blanks.
const Shape* shape_of(char letter) {
  for (const Shape& shape : kShapes) {
    if (shape.letter == letter) return &shape;
  }
  return nullptr;
}

}  // namespace

int big_width(std::string_view word) {
  if (word.empty()) return 0;
  const int letters = static_cast<int>(word.size());
  // A gap stands only between letters: "PASS" takes 4 * 6 + 3 * 2 = 30 columns.
  return letters * kBigLetterColumns + (letters - 1) * kBigGapColumns;
}

BigRows big_word(std::string_view word) {
  BigRows rows;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const Shape* shape = shape_of(word[i]);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (i > 0) rows[row] += std::string(kBigGapColumns, ' ');
      for (int dot = 0; dot < kBigLetterColumns / 2; ++dot) {
        // The null test comes first, so a missing shape is not read.
        const bool on = shape != nullptr && shape->dots[row][static_cast<std::size_t>(dot)] == '#';
        rows[row] += std::string(2, on ? kBlock : ' ');
      }
    }
  }
  return rows;
}

}  // namespace pelm
