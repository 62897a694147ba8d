#pragma once

namespace pelm {

class Console;
class Frame;
class Graphics;
class FileSystem;
class StepRunner;

// Steps 1860 to 2240, menu function 2: loads the stored frame and draws it as
// a wireframe relief in graphics mode, then waits for a key. It returns with
// the screen still in graphics mode. When the stored frame cannot be loaded
// nothing is drawn: the report stays on the text screen above a prompt.
void show_relief(Console& console, Graphics& graphics, FileSystem& files, StepRunner& trap, Frame& frame);

// Steps 1900 to 2210: the relief of `frame` on a freshly cleared graphics
// page. Every grid point lies on an oblique plane and is lifted by its value
// in pixels; the lifted points are joined along the rows and the columns.
void draw_relief(Graphics& graphics, const Frame& frame);

}  // namespace pelm
