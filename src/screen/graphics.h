#pragma once

#include "screen/screen.h"

namespace pelm {

// Whether a move leaves a line behind it.
enum class Draw { kLine, kBlank };

// The drawing pen of the graphics page. Its position and angle persist from
// one move to the next. Lengths and coordinates are pixels; x grows to the
// right (0..639), y downwards (0..199); the angle is in degrees and turns
// every relative move counter-clockwise.
class Pen {
 public:
  static constexpr double kHomeX = 320.0;
  static constexpr double kHomeY = 100.0;

  explicit Pen(Bitmap& bitmap) : bitmap_(bitmap) {}

  // Back to the centre of the page with angle 0.
  void reset();
  void turn_to(double degrees) { angle_ = degrees; }
  // n units straight up, turned by the angle: (-n sin a, -n cos a).
  void up(double n, Draw draw);
  // n units right and n units down, turned by the angle.
  void diagonal(double n, Draw draw);
  void move_to(double x, double y, Draw draw);

  // The position in whole pixels, rounded to the nearest.
  double x() const;
  double y() const;
  double exact_x() const { return x_; }
  double exact_y() const { return y_; }
  double angle() const { return angle_; }

 private:
  void move_by(double dx, double dy, Draw draw);

  Bitmap& bitmap_;
  double x_ = kHomeX;
  double y_ = kHomeY;
  double angle_ = 0.0;
};

// Lights the pixels of the straight line between two points, both ends
// included, after rounding each end to its nearest pixel. Only the part on
// the page is drawn; an end that is not a number draws nothing.
void draw_line(Bitmap& bitmap, double x0, double y0, double x1, double y1);

// The 640 x 200 two-colour graphics mode of the screen and its pen. Text
// printed through the console while it is on goes to the overlay, one 8 x 8
// pixel cell per character position.
class Graphics {
 public:
  explicit Graphics(Screen& screen) : screen_(screen), pen_(screen.bitmap) {}

  // From text mode: the graphics page starts blank (see clear()), and the
  // text page and its cursor are kept for the way back.
  void enter_graphics_mode();
  // Shows the text page again as it was left, cursor included.
  void enter_text_mode();
  bool in_graphics_mode() const { return screen_.mode == ScreenMode::kGraphics; }

  // Blanks the picture and its text in the colours in force; the pen goes to
  // the centre with angle 0 and, in graphics mode, the text cursor to (1, 1).
  void clear();

  Pen& pen() { return pen_; }
  const Pen& pen() const { return pen_; }

 private:
  Screen& screen_;
  Pen pen_;
  int text_row_ = 1;
  int text_col_ = 1;
};

}  // namespace pelm
