// What the program makes of a terminal's answers to its start-up
// questions, whatever they say: the first four bytes give the line's size
// in cells and pixels as the system would, the rest is what the terminal
// sent. Every size read is within what a real screen has, the picture
// chosen is within its budget and the text area, and nothing overflows on
// the way (the sanitizers stop at that).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "terminal_graphics/graphics_query.h"
#include "terminal_graphics/picture.h"
#include "terminal/query.h"

namespace {

constexpr const char* kTarget = "fuzz_terminal_answers";

bool within(const pelm::PixelSize& size, pelm::PixelSize least, pelm::PixelSize most) {
  return size.width >= least.width && size.width <= most.width && size.height >= least.height &&
         size.height <= most.height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelm;
  if (size < 4) return 0;
  const std::string_view received(reinterpret_cast<const char*>(data + 4), size - 4);
  TerminalGraphics terminal = read_graphics_answers(received);
  terminal.rows = data[0];
  terminal.cols = data[1];
  // As the system tells it: both sides, or none.
  if (data[2] != 0 && data[3] != 0) terminal.line_pixels = PixelSize{data[2] * 97, data[3] * 89};
  if (terminal.cell) {
    fuzz::require(within(*terminal.cell, kSmallestCell, kLargestCell), kTarget, "a cell no screen has");
  }
  const PixelSize largest_area{kLargestTextArea, kLargestTextArea};
  if (terminal.window) fuzz::require(within(*terminal.window, {1, 1}, largest_area), kTarget, "a text area too big");
  if (const auto cell = cell_pixels(terminal)) {
    fuzz::require(within(*cell, kSmallestCell, kLargestCell), kTarget, "a cell worked out that no screen has");
  }
  const PictureSetup setup = choose_picture("auto", terminal);
  fuzz::require(setup.size.width >= 1 && setup.size.height >= 1, kTarget, "a picture of no pixels");
  fuzz::require(static_cast<long>(setup.size.width) * setup.size.height <= most_picture_pixels(setup.protocol),
                kTarget, "a picture past its budget");
  const auto area = terminal.window ? terminal.window : terminal.line_pixels;
  if (area && cell_pixels(terminal)) {
    fuzz::require(setup.size.width <= area->width && setup.size.height <= area->height, kTarget,
                  "a picture larger than the text area");
  }
  const QueryAnswers colours = read_query_answers(received);
  if (colours.colors) {
    fuzz::require(*colours.colors >= 0 && *colours.colors <= 999999, kTarget, "colours past six digits");
  }
  return 0;
}
