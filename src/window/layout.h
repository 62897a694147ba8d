#pragma once

#include "picture/screen_renderer.h"

namespace pelm {

// The window shows the 640 x 400 picture of the screen with the message
// line as a bar of one 16-pixel text row below it.
inline constexpr int kMessageBarHeight = 16;
inline constexpr int kWindowBaseWidth = kPictureWidth;
inline constexpr int kWindowBaseHeight = kPictureHeight + kMessageBarHeight;

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// The largest whole factor at which the base picture fits in `width` x
// `height` pixels; 1 where not even the base size fits, so the picture is
// cut rather than blurred or lost.
int window_scale(int width, int height);

// Where the picture goes in a window of `width` x `height`: scaled by
// window_scale() and centred, black around it. Where it does not fit, it
// keeps to the top left so that the top rows stay in view.
Rect letterbox(int width, int height);

}  // namespace pelm
