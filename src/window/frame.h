#pragma once

#include "picture/image.h"
#include "screen/screen.h"
#include "picture/screen_renderer.h"

namespace pelm {

// The message bar's colours, from the screen palette: light grey on blue.
inline constexpr int kMessageBarInk = 7;
inline constexpr int kMessageBarPaper = 1;
// Scan lines of a text cell that the cursor covers, as on the colour display.
inline constexpr int kCursorFirstLine = 14;
inline constexpr int kCursorLastLine = 15;

// What the window shows, at its base size (kWindowBaseWidth x
// kWindowBaseHeight): the page of the screen's mode as the colour display
// shows it, the cursor where the operator types a line, and below them the
// message line as a bar, one 8 x 16 text row with a column of margin.
// Blinking text shows only when `blink_visible`. The cursor stays on: a
// blinking one would have the program draw four times a second at every
// prompt, where it should sit idle.
Image render_window_frame(const Screen& screen, const Fonts& fonts, bool blink_visible);

// Whether render_window_frame() draws `a` and `b` alike in each blink
// phase: the same page on show, cursor and message. Much cheaper than
// drawing both.
bool same_window_frame(const Screen& a, const Screen& b);

// Whether the picture changes with the blink phase: blinking text on the
// text page.
bool has_blinking(const Screen& screen);

// Each colour turned to its opposite: the flash that stands in for a beep
// where there is no sound.
Image inverted(Image image);

}  // namespace pelm
