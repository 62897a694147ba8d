#pragma once

#include <array>
#include <string_view>

namespace pelm {

class Console;

// The map of the pad as the acquisition screen and the live view draw it:
// a box around 16 rows of 10 cells, two characters a cell (data cell
// (row, col) at screen row row + 1, columns 2 col and 2 col + 1), and beside
// it the legend of the 16 display levels, level n on row n + 2, each with
// a label.
inline constexpr int kMapGrey = 7;
inline constexpr std::string_view kTwoBlocks = "\xDB\xDB";
// The label of a level starts here and may run to kLegendEnd.
inline constexpr int kLegendLabelColumn = 27;
inline constexpr int kLegendEnd = 38;

using LegendLabels = std::array<float, 16>;

// 0, 1, ..., 15: the acquisition screen's legend, the levels themselves.
LegendLabels level_numbers();

// 1560 to 1640: clears the page and draws the box and the legend with the
// labels. The box and its first side are drawn in the colours the caller
// left.
void draw_map_box(Console& console, const LegendLabels& labels);

// Prints the label of one level again, for a legend whose scale changed,
// and blanks what an older, longer label left up to kLegendEnd.
void relabel_legend(Console& console, int level, float label);

// Paints data cell (row, col) of the map: two characters in the colour, on
// black. The colour stays in force after it.
void paint_map_cell(Console& console, int row, int col, int color, std::string_view two_characters = kTwoBlocks);

}  // namespace pelm
