#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelm::plot {

// Pictures of measurements, drawn with cairo into PNG bytes: a chart of a
// value against time (or anything against anything), and a path over a
// grid of elements. Nothing here knows where the numbers came from.

struct Point {
  double x = 0.0, y = 0.0;
};

// A line through the points; the axes span the data unless an end is given.
struct LineChart {
  std::string title;
  std::string x_title, y_title;
  std::vector<Point> points;
  std::optional<double> y_low, y_high;
};

// A path over a grid of `rows` x `cols` elements, in element coordinates
// (x the column from 1, y the row from 1, row 1 at the top), its start and
// end marked.
struct GridPath {
  std::string title;
  int rows = 16, cols = 10;
  std::vector<Point> path;
};

// The two side by side, `width` x `height` pixels (each held to 200..4000).
// Points that are not finite are left out.
std::vector<std::uint8_t> png_of(const LineChart& chart, const GridPath& path, int width = 1200, int height = 600);

}  // namespace pelm::plot
