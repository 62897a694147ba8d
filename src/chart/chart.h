#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelm::chart {

// A chart of series over two axes, drawn as a PNG picture: a control chart
// of the inspections, a calibration curve, anything of points and lines.

struct Colour {
  double red = 0.0, green = 0.0, blue = 0.0;  // 0..1
};

inline constexpr Colour kBlack{0.0, 0.0, 0.0};
inline constexpr Colour kBlue{0.12, 0.35, 0.75};
inline constexpr Colour kRed{0.85, 0.1, 0.1};
inline constexpr Colour kGreen{0.1, 0.55, 0.2};
inline constexpr Colour kGrey{0.5, 0.5, 0.5};

struct Point {
  double x = 0.0, y = 0.0;
};

// How a series shows: its points joined by a line, a dot at each, or a
// cross at each (for points that stand out, such as fails).
enum class Mark { kLine, kDots, kCrosses };

struct Series {
  std::string label;  // in the key; empty for none
  std::vector<Point> points;
  Mark mark = Mark::kLine;
  Colour colour = kBlue;
};

// A horizontal line across the whole chart at height y, labelled at its
// right end: a mean, a control limit, a tolerance.
struct Level {
  std::string label;
  double y = 0.0;
  Colour colour = kGrey;
  bool dashed = false;
};

// An axis spans its data (and levels) unless its ends are given. A
// downward axis grows down the picture, as the rows of the pad do.
struct Axis {
  std::string title;
  std::optional<double> low, high;
  bool downward = false;
};

struct Chart {
  std::string title;
  Axis x, y;
  std::vector<Series> series;
  std::vector<Level> levels;
};

// The chart as the bytes of a PNG file, `width` x `height` pixels (each
// bounded to 100 .. 8000). Points that are not finite are left out.
std::vector<std::uint8_t> png_of(const Chart& chart, int width = 1200, int height = 600);
// Charts side by side in one picture, each in an equal share of its width.
std::vector<std::uint8_t> png_of(const std::vector<Chart>& charts, int width, int height);

}  // namespace pelm::chart
