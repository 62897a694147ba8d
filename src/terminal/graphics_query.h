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
  bool operator==(const TerminalGraphics&) const = default;
};

// The questions, in one write: the kitty graphics query (a one-pixel
// image it is asked to check, not keep), the cell and the window size in
// pixels, and the primary device attributes last. Every terminal answers
// the last, and in order, so its answer closes the round trip: a terminal
// that knows none of the others costs one round trip, not the time limit.
std::string graphics_query();

// What the answers in `received` say, wherever they stand among other bytes
// (keys typed meanwhile). Rows, cols and the line's pixels are left unset.
TerminalGraphics read_graphics_answers(std::string_view received);

// The cell size in pixels: as the terminal said it, else the window's size
// over its rows and columns, else the line's pixel size over them; none
// where nothing tells it.
std::optional<PixelSize> cell_pixels(const TerminalGraphics& terminal);

// Asks the terminal on `in` and `out` (which must be the terminal itself,
// before curses takes it) and reads its answers until the device
// attributes come or `limit` passes, waiting in poll. The answers are taken
// from the input, so none is ever read as a key; a terminal that says
// nothing in time is taken to show no pictures.
TerminalGraphics ask_terminal_graphics(SignalWatch& signals, int in, int out, std::chrono::milliseconds limit);

// Answers to graphics_query() that come after its time limit (a slow line,
// a busy machine) told apart from keys, so that none is ever taken for
// one: a terminal sends each answer in one piece, while a key that starts
// with Escape is never followed by the whole of one.
class LateAnswers {
 public:
  enum class Verdict {
    kAnswers,    // answers and nothing else: drop them
    kBeginning,  // so far the beginning of answers: wait a moment for more
    kKeys,       // keys
  };

  // Whether answers may still come: the terminal was asked and its device
  // attributes, the last answer, have not come.
  explicit LateAnswers(bool expected = false) : expected_(expected) {}
  bool expected() const { return expected_; }

  // What `bytes`, read together and starting with Escape, are. Answers that
  // hold the device attributes end the wait for them.
  Verdict classify(std::string_view bytes);

 private:
  bool expected_;
};

}  // namespace pelm
