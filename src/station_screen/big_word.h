#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pelm {

// A word in letters five rows high, made of code page 437 full blocks, for
// a verdict to be read across a room. Each dot of a letter is two columns
// wide (a text cell is about twice as high as it is wide), a letter three
// dots, with two blank columns between letters.
inline constexpr int kBigRows = 5;
inline constexpr int kBigLetterColumns = 6;
inline constexpr int kBigGapColumns = 2;

using BigRows = std::array<std::string, kBigRows>;

// The width of `word` in big letters, in columns.
int big_width(std::string_view word);
// The rows of `word`; letters it has no shape for (only the verdicts'
// letters have one) show as blanks of a letter's width.
BigRows big_word(std::string_view word);

}  // namespace pelm
