/*
 * Draws the pad's map on a text screen: a frame, a legend row for each display level, and single
 * cells painted later. Cells and labels are placed by fixed rows and columns, so they fit only the
 * page that draw_map_box() laid out.
 */
#include "sensor/map_box.h"

#include <string>

#include "common/frame.h"
#include "common/number_format.h"
#include "screen/console.h"
#include "sensor/level_colors.h"

namespace pelm {
namespace {

constexpr int kBoxWidth = 2 * Frame::kDataCols;  // two characters a cell

}  // namespace

LegendLabels level_numbers() {
  LegendLabels labels{};
  for (std::size_t level = 0; level < labels.size(); ++level) labels[level] = static_cast<float>(level);
  return labels;
}

void draw_map_box(Console& console, const LegendLabels& labels) {
  console.clear();
  console.print("\xDA" + std::string(kBoxWidth, '\xC4') + "\xBF");
  console.end_line();
  for (std::size_t level = 0; level < kLevelColors.size(); ++level) {
    console.print("\xB3" + std::string(kBoxWidth, ' ') + "\xB3 ");
    console.set_color(kLevelColors[level], 0, 0);
    // The side, 20 blanks, the other side and a space fill columns 1 to 23, the blocks and their
    // space 24 to 26; the label then starts at kLegendLabelColumn, 27.
    console.print(std::string(kTwoBlocks) + " ");
    console.set_color(kMapGrey, 0, 0);
    console.print_number(labels[level]);
    console.end_line();
  }
  console.print("\xC0" + std::string(kBoxWidth, '\xC4') + "\xD9");
  console.end_line();
}

void relabel_legend(Console& console, int level, float label) {
  const std::string text = format_number(label);
  const auto room = static_cast<std::size_t>(kLegendEnd - kLegendLabelColumn + 1);
  console.set_cursor(level + 2, kLegendLabelColumn);
  console.set_color(kMapGrey, 0, 0);
  // Room is 38 - 27 + 1 = 12 characters: a text of 3 gets 9 blanks, a longer one is cut at 12.
  console.print(text.size() < room ? text + std::string(room - text.size(), ' ') : text.substr(0, room));
}

void paint_map_cell(Console& console, int row, int col, int color, std::string_view two_characters) {
  console.set_cursor(row + 1, 2 * col);
  console.set_color(color, 0, 0);
  console.print(two_characters);
}

}  // namespace pelm
