#pragma once

namespace pelm {

class Console;
class Frame;
struct Program;

// Steps 1550 to 1850, the acquisition screen: draws the map box and the
// level legend, scans one frame into the current frame and paints each cell
// as its byte arrives. With a menu choice of exactly 1 it also saves the
// frame, replacing the stored one only when the frame is complete, and ends
// with a key wait. True when the frame was scanned in full; a false return
// has been reported, and for choice 1 the operator has been asked to go on.
bool acquire(Program& program);

// The drawing of that screen, shared with the commands that draw a stored
// frame without scanning. 1560 to 1640: on a cleared page, the map box and
// the level legend, the box in the colours the caller left.
void draw_box_and_legend(Console& console);
// 1760 to 1780: the cell of data row `row`, column `col` in its level's
// colour, and the marker where the next one goes.
void paint_cell(Console& console, int row, int col, float value);
// The screen as a scan of `frame` leaves it: box, legend and every cell,
// in light grey on black at the end.
void draw_map(Console& console, const Frame& frame);

}  // namespace pelm
