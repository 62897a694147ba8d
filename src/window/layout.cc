/*
 * Takes the scale from the tighter direction and centres the result: 1920 x 1080 gives min(3, 2) =
 * 2, placed at 320, 124.
 */
#include "window/layout.h"

#include <algorithm>

namespace pelm {

int window_scale(int width, int height) {
  return std::max(1, std::min(width / kWindowBaseWidth, height / kWindowBaseHeight));
}

Rect letterbox(int width, int height) {
  const int factor = window_scale(width, height);
  Rect out{0, 0, kWindowBaseWidth * factor, kWindowBaseHeight * factor};
  out.x = std::max(0, (width - out.width) / 2);
  out.y = std::max(0, (height - out.height) / 2);
  return out;
}

}  // namespace pelm
