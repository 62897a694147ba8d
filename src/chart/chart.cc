/*
 * Draws charts onto one cairo image and returns it as PNG bytes. png_of bounds the size, paints
 * the white ground and gives the charts equal strips, in which draw_chart works from its own
 * origin. There data_span settles both spans first, because Frame uses them to turn values into
 * pixels for the steps that follow. Axes, series, levels and key are then laid down in that order,
 * later ones covering earlier ones. The cairo context carries its font size, line width and clip
 * from step to step, so a step that changes the size or the clip has to put it back.
 */
#include "chart/chart.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>

#include "chart/axis_ticks.h"

namespace pelm::chart {
namespace {

constexpr int kSmallest = 100;
constexpr int kLargest = 8000;
constexpr double kLeft = 80.0, kRight = 150.0, kTop = 44.0, kBottom = 56.0;  // margins, pixels
constexpr double kFontSize = 13.0;

struct Surface {
  // The surface is declared first because members are initialised in this order and cairo_create
  // needs it. The destructor goes the other way round.
  cairo_surface_t* surface;
  cairo_t* cr;
  Surface(int width, int height)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), cr(cairo_create(surface)) {}
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
};

// From data to pixels.
struct Frame {
  Span x, y;
  double left, right, top, bottom;
  bool downward = false;
  double px(double value) const { return left + (value - x.low) / (x.high - x.low) * (right - left); }
  double py(double value) const {
    const double share = (value - y.low) / (y.high - y.low) * (bottom - top);
    // Cairo's rows grow downwards, so an axis that grows up measures its share back from the
    // bottom edge.
    return downward ? top + share : bottom - share;
  }
};

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Span data_span(const Chart& chart, bool vertical) {
  // The ends start the wrong way round, at plus and minus infinity. With nothing finite to take in
  // they stay so, and usable_span turns them into 0 to 1.
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const Series& series : chart.series) {
    for (const Point& p : series.points) {
      if (!finite(p)) continue;
      const double v = vertical ? p.y : p.x;
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  if (vertical) {
    for (const Level& level : chart.levels) {
      if (!std::isfinite(level.y)) continue;
      low = std::min(low, level.y);
      high = std::max(high, level.y);
    }
  }
  const Axis& axis = vertical ? chart.y : chart.x;
  // An end given by the caller replaces the one found, even if data lies beyond it. Should low
  // then be above high, usable_span falls back to 0 to 1.
  if (axis.low && std::isfinite(*axis.low)) low = *axis.low;
  if (axis.high && std::isfinite(*axis.high)) high = *axis.high;
  Span span = usable_span(low, high);
  if (vertical && !axis.low && !axis.high) {  // a little room above and below the data
    // Data from 0 to 10 gets an axis from -0.5 to 10.5. One given end is enough to turn the
    // padding off at both.
    const double pad = (span.high - span.low) * 0.05;
    span = {span.low - pad, span.high + pad};
  }
  return span;
}

void colour(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.red, c.green, c.blue); }

std::string tick_label(double value, double step) {
  // A step of 0.05 has -log10 of 1.3 and gets 2 decimals. The 1e-9 keeps a step of 0.1, whose
  // logarithm may come out a hair above 1, from getting 2 as well.
  const int decimals = step >= 1.0 ? 0 : std::min(9, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void text_at(cairo_t* cr, const std::string& text, double x, double y, double align_x, double align_y) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // Places the drawn ink and not the text origin, which cairo sets on the baseline: alignment 0
  // puts the left or top edge at the given point, 0.5 the middle, 1 the right or bottom edge.
  // Taking off the bearings makes that exact.
  cairo_move_to(cr, x - extents.width * align_x - extents.x_bearing, y - extents.height * align_y - extents.y_bearing);
  cairo_show_text(cr, text.c_str());
}

void draw_axes(cairo_t* cr, const Chart& chart, const Frame& f) {
  cairo_set_line_width(cr, 1.0);
  const std::vector<double> xs = ticks(f.x.low, f.x.high), ys = ticks(f.y.low, f.y.high);
  for (const double y : ys) {
    colour(cr, {0.9, 0.9, 0.9});
    // The half pixel centres a line of width 1 on one pixel row. On a whole coordinate it would
    // smear over two.
    cairo_move_to(cr, f.left, std::round(f.py(y)) + 0.5);
    cairo_line_to(cr, f.right, std::round(f.py(y)) + 0.5);
    cairo_stroke(cr);
    colour(cr, kBlack);
    // The step is taken from the first two ticks. A lone tick has no neighbour to measure, so 1.0
    // stands in and its label has no decimals.
    text_at(cr, tick_label(y, ys.size() > 1 ? ys[1] - ys[0] : 1.0), f.left - 6, f.py(y), 1.0, 0.5);
  }
  for (const double x : xs) {
    colour(cr, kBlack);
    cairo_move_to(cr, std::round(f.px(x)) + 0.5, f.bottom);
    cairo_line_to(cr, std::round(f.px(x)) + 0.5, f.bottom + 5);
    cairo_stroke(cr);
    text_at(cr, tick_label(x, xs.size() > 1 ? xs[1] - xs[0] : 1.0), f.px(x), f.bottom + 8, 0.5, 0.0);
  }
  colour(cr, kBlack);
  cairo_rectangle(cr, f.left + 0.5, f.top + 0.5, f.right - f.left, f.bottom - f.top);
  cairo_stroke(cr);
  text_at(cr, chart.x.title, (f.left + f.right) / 2, f.bottom + 30, 0.5, 0.0);
  cairo_save(cr);
  // Moves the origin to the middle of the left margin and turns it a quarter anticlockwise, so the
  // title reads upwards. The save and restore around it keep the turn from what is drawn next.
  cairo_translate(cr, 18, (f.top + f.bottom) / 2);
  cairo_rotate(cr, -M_PI / 2);
  text_at(cr, chart.y.title, 0, 0, 0.5, 0.5);
  cairo_restore(cr);
  cairo_set_font_size(cr, kFontSize * 1.25);
  text_at(cr, chart.title, (f.left + f.right) / 2, 14, 0.5, 0.0);
  // The labels of the levels and the key are measured and drawn at this size, so the title's
  // larger one must not stay set.
  cairo_set_font_size(cr, kFontSize);
}

// Labels of levels that lie close together are moved apart, top to
// bottom, so that each stays readable beside its line.
std::vector<double> label_heights(const std::vector<const Level*>& levels, const Frame& f) {
  constexpr double kLineHeight = kFontSize + 2.0;
  // Indices are sorted, not the levels, so that heights come back in the caller's order and
  // draw_levels can read them by its own index.
  std::vector<std::size_t> order(levels.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return levels[a]->y > levels[b]->y; });
  std::vector<double> heights(levels.size());
  double lowest_taken = -std::numeric_limits<double>::infinity();
  for (const std::size_t i : order) {
    // A label keeps its line's height unless that is less than 15 pixels below the label placed
    // before it: lines at 100, 105 and 140 get labels at 100, 115 and 140.
    heights[i] = std::max(f.py(levels[i]->y), lowest_taken + kLineHeight);
    lowest_taken = heights[i];
  }
  return heights;
}

void draw_levels(cairo_t* cr, const Chart& chart, const Frame& f) {
  std::vector<const Level*> shown;
  for (const Level& level : chart.levels) {
    // Levels are drawn without a clip, so one outside the span has to be dropped here or its line
    // would cross the margins.
    if (std::isfinite(level.y) && level.y >= f.y.low && level.y <= f.y.high) shown.push_back(&level);
  }
  const std::vector<double> heights = label_heights(shown, f);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Level& level = *shown[i];
    colour(cr, level.colour);
    cairo_set_line_width(cr, 1.5);
    const double dash[] = {6.0, 4.0};
    cairo_set_dash(cr, dash, level.dashed ? 2 : 0, 0.0);
    cairo_move_to(cr, f.left, f.py(level.y));
    cairo_line_to(cr, f.right, f.py(level.y));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    text_at(cr, level.label, f.right + 6, heights[i], 0.0, 0.5);
  }
}

// A line of many more points than the plot has pixels across is drawn as
// what shows of it: in each pixel column, the first point, the lowest and
// highest, and the last, in their order. The picture is the same; the
// path is a few thousand points, not a hundred thousand.
void trace_line(cairo_t* cr, const std::vector<Point>& points, const Frame& f) {
  bool drawing = false;
  long column = std::numeric_limits<long>::min();
  double low = 0, high = 0, last = 0;
  // Finishes a pixel column. The column's first point is already on the path, so heights 5, 2, 9,
  // 4 in one column become 5, then 2, 9 and 4 from here. The smallest long means that no column is
  // open.
  const auto flush = [&] {
    if (column == std::numeric_limits<long>::min()) return;
    const double x = static_cast<double>(column) + 0.5;
    cairo_line_to(cr, x, low);
    cairo_line_to(cr, x, high);
    cairo_line_to(cr, x, last);
  };
  for (const Point& p : points) {
    // A point that is not finite breaks the line: the open column is finished, and the next finite
    // point starts afresh with a move.
    if (!finite(p)) {
      flush();
      column = std::numeric_limits<long>::min();
      drawing = false;
      continue;
    }
    const double x = f.px(p.x), y = f.py(p.y);
    // Given axis ends can put points very far outside the plot. The clamp keeps the column within
    // what a long holds.
    const long here = std::lround(std::floor(std::clamp(x, -1e6, 1e6)));
    if (!drawing) {
      cairo_move_to(cr, x, y);
      drawing = true;
    } else if (here == column) {
      low = std::min(low, y);
      high = std::max(high, y);
      last = y;
      continue;
    }
    flush();
    column = here;
    low = high = last = y;
    cairo_line_to(cr, x, y);
  }
  flush();
}

// Marks that would land on a pixel already marked are left out: they
// would not change the picture.
class Marked {
 public:
  Marked(int width, int height) : width_(width), height_(height), taken_(static_cast<std::size_t>(width * height)) {}
  bool take(double x, double y) {
    // Clamping to one step outside the picture keeps the rounding in range, and such a point still
    // fails the bounds test below. It is answered with true and not remembered.
    const long px = std::lround(std::clamp(x, -1.0, static_cast<double>(width_)));
    const long py = std::lround(std::clamp(y, -1.0, static_cast<double>(height_)));
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return true;
    const std::size_t at = static_cast<std::size_t>(py * width_ + px);
    if (taken_[at]) return false;
    taken_[at] = true;
    return true;
  }

 private:
  long width_, height_;
  std::vector<bool> taken_;
};

void draw_series(cairo_t* cr, const Series& series, const Frame& f, int width, int height) {
  colour(cr, series.colour);
  if (series.mark == Mark::kLine) trace_line(cr, series.points, f);
  // Made anew for each series, so a mark hides only later marks of its own series. Another series
  // can still draw over the same pixel.
  Marked marked(width, height);
  for (const Point& p : series.points) {
    if (series.mark == Mark::kLine || !finite(p)) continue;
    const double x = f.px(p.x), y = f.py(p.y);
    if (!marked.take(x, y)) continue;
    if (series.mark == Mark::kDots) {
      cairo_rectangle(cr, x - 1.5, y - 1.5, 3.0, 3.0);
    } else {
      cairo_move_to(cr, x - 4, y - 4);
      cairo_line_to(cr, x + 4, y + 4);
      cairo_move_to(cr, x - 4, y + 4);
      cairo_line_to(cr, x + 4, y - 4);
    }
  }
  if (series.mark == Mark::kDots) {
    cairo_fill(cr);
  } else {
    // The marks or the traced line have so far only been gathered into one path. This paints the
    // whole series in one go.
    cairo_set_line_width(cr, series.mark == Mark::kLine ? 1.0 : 2.0);
    cairo_stroke(cr);
  }
}

// The key runs along the top margin, right-aligned over the plot.
void draw_key(cairo_t* cr, const Chart& chart, const Frame& f) {
  double x = f.right;
  const double y = f.top - 12;
  // Goes backwards from the right edge so that the key reads in series order from left to right.
  // From 1050, a label 40 wide starts at 1010, its colour box at 994, and the next label ends at
  // 980.
  for (auto series = chart.series.rbegin(); series != chart.series.rend(); ++series) {
    if (series->label.empty()) continue;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, series->label.c_str(), &extents);
    x -= extents.x_advance;
    colour(cr, kBlack);
    text_at(cr, series->label, x, y, 0.0, 0.5);
    x -= 16;
    colour(cr, series->colour);
    cairo_rectangle(cr, x, y - 4, 10, 8);
    cairo_fill(cr);
    x -= 14;
  }
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  // Cairo hands over the encoded PNG piece by piece, and closure is the byte vector that png_of
  // passed in.
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// One chart over a width x height area from the origin of `cr`.
void draw_chart(cairo_t* cr, const Chart& chart, int width, int height) {
  const Frame f{data_span(chart, false), data_span(chart, true), kLeft, width - kRight, kTop, height - kBottom,
                chart.y.downward};
  draw_axes(cr, chart, f);
  // The clip cuts off points beyond given axis ends. It is lifted before the levels and the key,
  // whose labels stand in the margins.
  cairo_save(cr);
  cairo_rectangle(cr, f.left, f.top, f.right - f.left, f.bottom - f.top);
  cairo_clip(cr);
  for (const Series& series : chart.series) draw_series(cr, series, f, width, height);
  cairo_restore(cr);
  draw_levels(cr, chart, f);
  draw_key(cr, chart, f);
}

}  // namespace

std::vector<std::uint8_t> png_of(const Chart& chart, int width, int height) {
  return png_of(std::vector<Chart>{chart}, width, height);
}

std::vector<std::uint8_t> png_of(const std::vector<Chart>& charts, int width, int height) {
  width = std::clamp(width, kSmallest, kLargest);
  height = std::clamp(height, kSmallest, kLargest);
  Surface s(width, height);
  cairo_t* cr = s.cr;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontSize);
  // An empty list would divide by zero, and gives a plain white picture. The division drops its
  // remainder: three charts over 1000 pixels get 333 each and the last column stays white.
  const int each = charts.empty() ? width : width / static_cast<int>(charts.size());
  for (std::size_t i = 0; i < charts.size(); ++i) {
    cairo_save(cr);
    cairo_translate(cr, static_cast<double>(each) * static_cast<double>(i), 0.0);
    cairo_rectangle(cr, 0, 0, each, height);
    cairo_clip(cr);
    // A share under 100 pixels is laid out as if it were 100 wide, and the clip above cuts it to
    // its share.
    draw_chart(cr, charts[i], std::max(each, kSmallest), height);
    cairo_restore(cr);
  }
  std::vector<std::uint8_t> bytes;
  // Cairo may hold back drawing, so it has to be finished before the pixels are read for encoding.
  cairo_surface_flush(s.surface);
  if (cairo_surface_write_to_png_stream(s.surface, append, &bytes) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("the chart could not be encoded");
  }
  return bytes;
}

}  // namespace pelm::chart
