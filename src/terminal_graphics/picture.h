#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "picture/bitmap_font.h"
#include "screen/screen.h"
#include "terminal_graphics/graphics_query.h"

namespace pelm {

class SignalWatch;

// How a terminal shows the graphics page: as braille characters, or as a
// picture at full resolution in sixel or kitty's graphics protocol.
enum class PictureProtocol { kBraille, kSixel, kKitty };

struct PictureSetup {
  PictureProtocol protocol = PictureProtocol::kBraille;
  PixelSize size{640, 400};  // the picture over the 80 x 25 cells
  bool answers_late = false;  // the terminal was asked and has not answered yet
  std::string typed;          // what the terminal sent while it was asked, for the keys
  bool operator==(const PictureSetup&) const = default;
};

// The most pixels a picture in `protocol` has, whatever the terminal says
// of its cells, so that making one takes a few megabytes at most: a sixel
// picture covers the text area of a large screen pixel for pixel; kitty
// scales its picture to the cells itself, so a smaller one does.
long most_picture_pixels(PictureProtocol protocol);

// The picture over 80 x 25 cells of `cell` pixels, no larger than the
// text area where that is known, and no more than `most_pixels` (smaller
// in both directions alike where it would be more).
PixelSize picture_size(PixelSize cell, std::optional<PixelSize> text_area, long most_pixels);

// For --graphics `option`: "auto" takes kitty where the terminal has it,
// else sixel, else braille; "sixel" and "kitty" take that protocol
// whatever the terminal said; "braille" (or anything else) braille. The
// picture covers 80 x 25 of the terminal's cells where it told their size
// (see picture_size), else it is 640 x 400. A terminal asked but silent
// within the time limit may answer later: the keys must be kept clear of
// that.
PictureSetup choose_picture(std::string_view option, const TerminalGraphics& terminal);

// choose_picture with the terminal on standard input and output asked
// first, unless braille is asked for or TERM names a terminal that shows
// no pictures. Call it before curses takes the terminal.
PictureSetup ask_picture_setup(std::string_view option, SignalWatch& signals);

// The picture of the graphics page on a terminal, kept in step with the
// screen model. The presenter paints the cells (braille under the picture)
// between before_paint and after_paint and sends what after_paint returns
// after them. The picture is drawn again only when the page
// changed or the cells under it were painted anew.
class TerminalPicture {
 public:
  // `font8x8` draws the text over the graphics page.
  TerminalPicture(const PictureSetup& setup, BitmapFont font8x8);

  // Takes the model about to be painted. True where a sixel picture goes
  // away with it: only text written over sixel clears it, so every cell it
  // covered must be painted again.
  bool before_paint(const Screen& screen);
  // Once the cells are painted: the bytes that draw the picture where the
  // page changed or `repainted` (cells under it were painted again, which
  // takes a picture with them), that take kitty's picture down on the way
  // back to text, or nothing. The picture covers the screen's first `rows`
  // rows (fewer than 25 while the message line lies over the last ones);
  // with none, or while `visible` is false (the terminal too small for the
  // screen), no picture is shown.
  std::string after_paint(bool repainted, bool visible, int rows = kTextRows);

 private:
  std::string encode() const;

  PictureSetup setup_;
  BitmapFont font_;
  bool wanted_ = false;  // the model shows the graphics page
  bool shown_ = false;   // the terminal shows the picture of it
  bool changed_ = false;
  int rows_ = kTextRows;  // of the picture made or shown
  Bitmap bitmap_;
  TextGrid overlay_;
  std::string encoded_;  // the picture of bitmap_ and overlay_, once made
};

}  // namespace pelm
