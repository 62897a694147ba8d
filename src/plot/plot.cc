/*
 * Draws a line chart and a grid path side by side on one cairo image and returns it as PNG bytes.
 * The picture size is clamped first, then split into two boxes with margins for titles and labels,
 * and each panel is drawn inside its own box. Both panels drop points that are not finite, then
 * map data to pixels with a pair of small lambdas. They share one cairo context, so each sets the
 * colour and line width it needs before drawing.
 */
#include "plot/plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "plot/axis.h"

namespace pelm::plot {
namespace {

// Three side margins of 60 take 180 pixels, so a width of 200 still leaves 20 for the panels; a
// lower limit could make their widths negative.
constexpr int kLeast = 200;
constexpr int kMost = 4000;
constexpr double kMargin = 60.0;
constexpr double kTitleFont = 16.0;
constexpr double kLabelFont = 12.0;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Where a panel lies in the picture, in pixels.
struct Box {
  double left, top, width, height;
};

// Gives just enough decimals to tell neighbouring ticks apart: step 0.2 needs one, 0.05 needs two
// (1.3 rounded up), and steps from 1 up need none.
std::string tick_text(double value, double step) {
  char text[32];
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
  std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 6), value);
  return text;
}

// `align` is the share of the text's width that lies left of `x`: 0 starts there, 0.5 centres on
// it, 1 ends there. `y` is the baseline, not the top.
void text_at(cairo_t* cr, const std::string& text, double x, double y, double size, double align = 0.0) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_move_to(cr, x - extents.x_advance * align, y);
  cairo_show_text(cr, text.c_str());
}

// A NaN would break the ordering that minmax_element relies on, and an infinity would stretch the
// axis without end.
std::vector<Point> finite(const std::vector<Point>& points) {
  std::vector<Point> kept;
  for (const Point& p : points) {
    if (std::isfinite(p.x) && std::isfinite(p.y)) kept.push_back(p);
  }
  return kept;
}

void draw_line_chart(cairo_t* cr, const LineChart& chart, const Box& box) {
  const std::vector<Point> points = finite(chart.points);
  double x_low = 0.0, x_high = 1.0, y_low = 0.0, y_high = 1.0;
  if (!points.empty()) {
    const auto [x0, x1] = std::minmax_element(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x; });
    const auto [y0, y1] = std::minmax_element(points.begin(), points.end(), [](Point a, Point b) { return a.y < b.y; });
    x_low = x0->x, x_high = x1->x, y_low = y0->y, y_high = y1->y;
  }
  const Ticks xs = ticks_for(x_low, x_high);
  // A given end replaces the one from the data, but ticks_for may still widen it to a whole step.
  // It also gives a flat range some room, so the divisions below never meet a zero span.
  const Ticks ys = ticks_for(chart.y_low.value_or(y_low), chart.y_high.value_or(y_high));
  const auto px = [&](double x) { return box.left + (x - xs.low) / (xs.high - xs.low) * box.width; };
  // Pixels grow downwards, so y is flipped: with ticks 0..10 in a box at top 60 and 480 high, 10
  // lands at 60, 5 at 300 and 0 at 540.
  const auto py = [&](double y) { return box.top + box.height - (y - ys.low) / (ys.high - ys.low) * box.height; };

  cairo_set_source_rgb(cr, 0, 0, 0);
  text_at(cr, chart.title, box.left, box.top - 24, kTitleFont);
  cairo_set_line_width(cr, 1.0);
  for (const double y : ys.at) {
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_move_to(cr, box.left, py(y));
    cairo_line_to(cr, box.left + box.width, py(y));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text_at(cr, tick_text(y, ys.step), box.left - 6, py(y) + 4, kLabelFont, 1.0);
  }
  for (const double x : xs.at) text_at(cr, tick_text(x, xs.step), px(x), box.top + box.height + 16, kLabelFont, 0.5);
  text_at(cr, chart.x_title, box.left + box.width / 2, box.top + box.height + 36, kLabelFont, 0.5);
  text_at(cr, chart.y_title, box.left, box.top - 6, kLabelFont);
  cairo_rectangle(cr, box.left, box.top, box.width, box.height);
  cairo_stroke(cr);

  cairo_set_source_rgb(cr, 0.12, 0.35, 0.75);
  cairo_set_line_width(cr, 1.5);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0) {
      cairo_move_to(cr, px(points[i].x), py(points[i].y));
    } else {
      cairo_line_to(cr, px(points[i].x), py(points[i].y));
    }
  }
  // A lone point has no line to stroke, so a small ring marks it.
  if (points.size() == 1) cairo_arc(cr, px(points[0].x), py(points[0].y), 2.0, 0, 2 * M_PI);
  cairo_stroke(cr);
}

void draw_grid_path(cairo_t* cr, const GridPath& grid, const Box& area) {
  // At least 1, since the cell size divides by both; at most 1000, which bounds the loops that
  // draw lines and labels.
  const int rows = std::clamp(grid.rows, 1, 1000), cols = std::clamp(grid.cols, 1, 1000);
  // Square elements, as on the pad.
  const double cell = std::min(area.width / cols, area.height / rows);
  // The box shrinks to the grid. In the default picture the area is 417.6 x 480, so 16 rows of 10
  // columns get cells of 30 and a box of 300 x 480.
  const Box box{area.left, area.top, cell * cols, cell * rows};
  // Elements count from 1 and a point sits at the middle of its element, so with cells of 30
  // column 1 is 15 pixels from the left edge.
  const auto px = [&](double col) { return box.left + (col - 0.5) * cell; };
  const auto py = [&](double row) { return box.top + (row - 0.5) * cell; };

  cairo_set_source_rgb(cr, 0, 0, 0);
  text_at(cr, grid.title, box.left, box.top - 24, kTitleFont);
  cairo_set_line_width(cr, 1.0);
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  for (int r = 0; r <= rows; ++r) {
    cairo_move_to(cr, box.left, box.top + r * cell);
    cairo_line_to(cr, box.left + box.width, box.top + r * cell);
  }
  for (int c = 0; c <= cols; ++c) {
    cairo_move_to(cr, box.left + c * cell, box.top);
    cairo_line_to(cr, box.left + c * cell, box.top + box.height);
  }
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int r = 1; r <= rows; ++r) text_at(cr, std::to_string(r), box.left - 6, py(r) + 4, kLabelFont, 1.0);
  for (int c = 1; c <= cols; ++c) text_at(cr, std::to_string(c), px(c), box.top - 6, kLabelFont, 0.5);
  cairo_rectangle(cr, box.left, box.top, box.width, box.height);
  cairo_stroke(cr);

  const std::vector<Point> path = finite(grid.path);
  // The bare grid is still drawn without a path; front() and back() below need at least one point.
  if (path.empty()) return;
  cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
  cairo_set_line_width(cr, 1.5);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i == 0) {
      cairo_move_to(cr, px(path[i].x), py(path[i].y));
    } else {
      cairo_line_to(cr, px(path[i].x), py(path[i].y));
    }
  }
  cairo_stroke(cr);
  // The start hollow, the end filled.
  cairo_arc(cr, px(path.front().x), py(path.front().y), 5.0, 0, 2 * M_PI);
  // Stroking also clears the current path; otherwise the next arc would be joined to this ring by
  // a line.
  cairo_stroke(cr);
  cairo_arc(cr, px(path.back().x), py(path.back().y), 5.0, 0, 2 * M_PI);
  cairo_fill(cr);
}

// Cairo may hand over the PNG in several pieces, so each is added to the end of the vector behind
// `closure`.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::vector<std::uint8_t> png_of(const LineChart& chart, const GridPath& path, int width, int height) {
  width = std::clamp(width, kLeast, kMost);
  height = std::clamp(height, kLeast, kMost);
  const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
  const Context cr(cairo_create(surface.get()), cairo_destroy);
  // A new image surface starts out all zero, which is black in this format, so it is painted white
  // first.
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const double inner_height = height - 2 * kMargin;
  const double chart_width = (width - 3 * kMargin) * 0.62;
  draw_line_chart(cr.get(), chart, {kMargin, kMargin, chart_width, inner_height});
  const double path_left = 2 * kMargin + chart_width;
  draw_grid_path(cr.get(), path, {path_left, kMargin, width - path_left - kMargin / 2, inner_height});
  cairo_surface_flush(surface.get());
  std::vector<std::uint8_t> bytes;
  cairo_surface_write_to_png_stream(surface.get(), append, &bytes);
  return bytes;
}

}  // namespace pelm::plot
