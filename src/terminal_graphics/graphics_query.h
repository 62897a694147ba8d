#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace pelm {

class SignalWatch;

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// What a terminal says of the pictures it can show, asked at start.
struct TerminalGraphics {
  bool asked = false;     // the questions went out
  bool answered = false;  // its device attributes came back: nothing more will
  bool sixel = false;     // attribute 4 among them
  bool kitty = false;     // it took the kitty graphics query
  std::optional<PixelSize> cell;    // one character cell, in pixels
  std::optional<PixelSize> window;  // the text area, in pixels
  // From the terminal's line: its size in cells, and in pixels where the
  // terminal tells the system.
  int rows = 0;
  int cols = 0;
  std::optional<PixelSize> line_pixels;
  // Everything the terminal sent back, for the keys: keys typed meanwhile
  // are among it.
  std::string received;
  bool operator==(const TerminalGraphics&) const = default;
};

// What a real screen's cells and text area measure, in pixels. Sizes the
// terminal tells are brought within these before anything is made of
// them, so that no answer can make the picture too big to make.
inline constexpr PixelSize kSmallestCell{4, 8};
inline constexpr PixelSize kLargestCell{64, 128};
inline constexpr int kLargestTextArea = 16384;  // either way

// The questions, in one write: the kitty graphics query (a one-pixel
// image it is asked to check, not keep), the cell and the window size in
// pixels, and the primary device attributes last. Every terminal answers
// the last, and in order, so its answer closes the round trip: a terminal
// that knows none of the others costs one round trip, not the time limit.
std::string graphics_query();

// What the answers in `received` say, wherever they stand among other bytes
// (keys typed meanwhile), each size brought within the bounds above. Rows,
// cols, the line's pixels and `received` are left unset.
TerminalGraphics read_graphics_answers(std::string_view received);

// The cell size in pixels: as the terminal said it, else the window's size
// over its rows and columns, else the line's pixel size over them; none
// where nothing tells it. Within kSmallestCell and kLargestCell.
std::optional<PixelSize> cell_pixels(const TerminalGraphics& terminal);

// Asks the terminal on `in` and `out` (which must be the terminal itself,
// before curses takes it) and reads its answers until the device
// attributes come or `limit` passes, waiting in poll. What it read is in
// `received`, for the keys; a terminal that says nothing in time is taken
// to show no pictures.
TerminalGraphics ask_terminal_graphics(SignalWatch& signals, int in, int out, std::chrono::milliseconds limit);

}  // namespace pelm
