#include "screen/graphics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelm {
namespace {

// Nearest whole number, halves upwards. Exact for every double, also beyond
// 2^52 where adding 0.5 first would round the wrong way.
double nearest_whole(double v) {
  const double down = std::floor(v);
  return v - down >= 0.5 ? down + 1.0 : down;
}

struct Turn {
  double sin;
  double cos;
};

// The quarter turns are exact, so moves at 0, 90, 180 and 270 degrees (the
// strokes of the relief) go and come back without drift.
Turn turn_of(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  if (a == 0.0) return {0.0, 1.0};
  if (a == 90.0) return {1.0, 0.0};
  if (a == 180.0) return {0.0, -1.0};
  if (a == 270.0) return {-1.0, 0.0};
  const double radians = a * std::numbers::pi / 180.0;
  return {std::sin(radians), std::cos(radians)};
}

// Walks the line along its major axis `a`, one pixel per whole a, over the
// part of [0, a_size) it covers, so the work is bounded by the page size
// however far off the page the ends lie. (a0, b0) and (a1, b1) are whole,
// a0 <= a1 and |a1 - a0| >= |b1 - b0|.
template <class Plot>
void sweep(double a0, double b0, double a1, double b1, int a_size, int b_size, Plot plot) {
  if (a0 == a1) {
    if (a0 >= 0 && a0 < a_size && b0 >= 0 && b0 < b_size) plot(static_cast<int>(a0), static_cast<int>(b0));
    return;
  }
  const double first = std::max(a0, 0.0);
  const double last = std::min(a1, static_cast<double>(a_size - 1));
  if (!(first <= last)) return;
  const double da = a1 - a0;
  const double db = b1 - b0;
  for (int a = static_cast<int>(first); a <= static_cast<int>(last); ++a) {
    // Measured from the nearer end, so an end far off the page costs no
    // precision where the line crosses the page.
    const double b = nearest_whole(a - a0 <= a1 - a ? b0 + db * ((a - a0) / da) : b1 - db * ((a1 - a) / da));
    if (b >= 0 && b < b_size) plot(a, static_cast<int>(b));
  }
}

}  // namespace

void draw_line(Bitmap& bitmap, double x0, double y0, double x1, double y1) {
  x0 = nearest_whole(x0);
  y0 = nearest_whole(y0);
  x1 = nearest_whole(x1);
  y1 = nearest_whole(y1);
  if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return;
  // Both directions of a line light the same pixels: it is always walked
  // from its lower end on the major axis.
  if (std::fabs(x1 - x0) >= std::fabs(y1 - y0)) {
    if (x1 < x0) std::swap(x0, x1), std::swap(y0, y1);
    sweep(x0, y0, x1, y1, kGraphicsWidth, kGraphicsHeight, [&](int x, int y) { bitmap.set(x, y); });
  } else {
    if (y1 < y0) std::swap(x0, x1), std::swap(y0, y1);
    sweep(y0, x0, y1, x1, kGraphicsHeight, kGraphicsWidth, [&](int y, int x) { bitmap.set(x, y); });
  }
}

void Pen::reset() {
  x_ = kHomeX;
  y_ = kHomeY;
  angle_ = 0.0;
}

void Pen::up(double n, Draw draw) {
  const Turn turn = turn_of(angle_);
  move_by(-n * turn.sin, -n * turn.cos, draw);
}

void Pen::diagonal(double n, Draw draw) {
  // (n, n) turned counter-clockwise on the page, whose y axis points down.
  const Turn turn = turn_of(angle_);
  move_by(n * turn.cos + n * turn.sin, n * turn.cos - n * turn.sin, draw);
}

void Pen::move_by(double dx, double dy, Draw draw) { move_to(x_ + dx, y_ + dy, draw); }

// The pen keeps its exact position, and a line runs between the nearest
// whole pixels of its two ends. Horizontal distances are not corrected for
// the page's tall pixels: one unit is one pixel along either axis.
void Pen::move_to(double x, double y, Draw draw) {
  // A move to a point that is not finite has nowhere to go: it is dropped,
  // so a wild value cannot leave the pen lost for every later move.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (draw == Draw::kLine) draw_line(bitmap_, x_, y_, x, y);
  x_ = x;
  y_ = y;
}

double Pen::x() const { return nearest_whole(x_); }
double Pen::y() const { return nearest_whole(y_); }

void Graphics::enter_graphics_mode() {
  if (in_graphics_mode()) return;
  text_row_ = screen_.cursor_row;
  text_col_ = screen_.cursor_col;
  screen_.mode = ScreenMode::kGraphics;
  clear();
}

void Graphics::enter_text_mode() {
  if (!in_graphics_mode()) return;
  screen_.mode = ScreenMode::kText;
  screen_.cursor_row = text_row_;
  screen_.cursor_col = text_col_;
}

void Graphics::clear() {
  screen_.bitmap.clear();
  Cell no_text = screen_.blank();
  no_text.ch = Screen::kNoText;
  screen_.overlay.fill(no_text);
  pen_.reset();
  if (in_graphics_mode()) {
    screen_.cursor_row = 1;
    screen_.cursor_col = 1;
  }
}

}  // namespace pelm
