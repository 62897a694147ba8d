#include "view/relief.h"

#include <algorithm>
#include <array>

#include "common/frame.h"
#include "screen/console.h"
#include "screen/graphics.h"
#include "screen/key_wait.h"
#include "storage/frame_file.h"

namespace pelm {
namespace {

constexpr double kOffsetFromCentre = 65;  // "BF65": (385, 165), below right of the centre
constexpr double kRowAngle = 64;          // rows climb up and to the left...
constexpr double kRowStep = 9;
constexpr double kColumnAngleEven = 296;  // ...columns up and to the right,
constexpr double kColumnAngleOdd = 116;   // and back down on the odd rows
constexpr double kColumnStep = 11;
constexpr double kStrokeUp = 0;
constexpr double kStrokeDown = 180;

// A lift beyond this is far off the page either way. Holding it here keeps
// the way back down to the base point exact, so one wild value in a frame
// file cannot shift every later point of the picture.
constexpr double kMaxLift = 1e6;

// The lifted points in the order of the walk: [row][position in the row].
struct LiftedPoints {
  std::array<std::array<double, Frame::kCols>, Frame::kRows> x{};
  std::array<std::array<double, Frame::kCols>, Frame::kRows> y{};
};

bool is_even(int row) { return row % 2 == 0; }

// 1960: rows are walked left to right when even, right to left when odd.
int column_at(int row, int position) { return is_even(row) ? position : Frame::kCols - 1 - position; }

// 1920 to 2040: pass 1 walks the grid, strokes each point up by its value
// and notes where the stroke ended.
LiftedPoints lift_points(Pen& pen, const Frame& frame) {
  LiftedPoints points;
  pen.diagonal(kOffsetFromCentre, Draw::kBlank);
  for (int row = 0; row < Frame::kRows; ++row) {
    pen.turn_to(kRowAngle);
    pen.up(kRowStep, Draw::kBlank);
    for (int pos = 0; pos < Frame::kCols; ++pos) {
      const double height = std::clamp<double>(frame.at(row, column_at(row, pos)), -kMaxLift, kMaxLift);
      if (pos > 0) {
        pen.turn_to(is_even(row) ? kColumnAngleEven : kColumnAngleOdd);
        pen.up(kColumnStep, Draw::kBlank);
      }
      pen.turn_to(kStrokeUp);
      pen.up(height, Draw::kLine);
      points.x[row][pos] = pen.x();
      points.y[row][pos] = pen.y();
      pen.turn_to(kStrokeDown);
      pen.up(height, Draw::kBlank);
    }
  }
  return points;
}

// 2080 to 2120: one polyline through all points in walking order draws the
// profile of every row and joins each row's end to the next row's start
// along the flat border.
void draw_rows(Pen& pen, const LiftedPoints& points) {
  for (int row = 0; row < Frame::kRows; ++row) {
    for (int pos = 0; pos < Frame::kCols; ++pos) {
      const Draw draw = row == 0 && pos == 0 ? Draw::kBlank : Draw::kLine;
      pen.move_to(points.x[row][pos], points.y[row][pos], draw);
    }
  }
}

// 2150 to 2210: each column from row 0 to row 17. Column 0 starts where the
// rows ended, at row 17's last point, which is in column 0.
void draw_columns(Pen& pen, const LiftedPoints& points) {
  for (int col = 0; col < Frame::kCols; ++col) {
    for (int row = 0; row < Frame::kRows; ++row) {
      const int pos = column_at(row, col);
      pen.move_to(points.x[row][pos], points.y[row][pos], Draw::kLine);
    }
    if (col != Frame::kCols - 1) pen.move_to(points.x[0][col], points.y[0][col], Draw::kBlank);
  }
}

}  // namespace

void draw_relief(Graphics& graphics, const Frame& frame) {
  Pen& pen = graphics.pen();
  graphics.enter_graphics_mode();  // 1900
  graphics.clear();                // 1910
  const LiftedPoints points = lift_points(pen, frame);
  graphics.clear();  // 2070: the strokes go; only the lines are left to draw
  pen.diagonal(kOffsetFromCentre, Draw::kBlank);
  draw_rows(pen, points);
  draw_columns(pen, points);
}

void show_relief(Console& console, Graphics& graphics, FileSystem& files, StepRunner& trap, Frame& frame) {
  // 1880: the frame drawn is always the stored one; one that could not be
  // loaded is not drawn, and its report stays on the text screen.
  if (!load_frame(files, trap, frame)) {
    continue_after_failure(console, kPressReturn);
    return;
  }
  draw_relief(graphics, frame);
  prompt_and_wait(console, "PRESS RETURN TO CONT");  // 2220, 2230
}

}  // namespace pelm
