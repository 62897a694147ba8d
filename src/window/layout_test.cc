#include "window/layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pelm {

void PrintTo(const Rect& r, std::ostream* out) {
  *out << r.width << " x " << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

TEST(WindowLayout, WholeFactorsCentredWithBlackAround) {
  struct Case {
    int width, height;
    Rect expected;
  };
  const Case cases[] = {
      {640, 416, {0, 0, 640, 416}},             // the base size
      {1280, 832, {0, 0, 1280, 832}},           // exactly twice
      {1279, 832, {319, 208, 640, 416}},        // a pixel short of twice
      {1280, 831, {320, 207, 640, 416}},
      {1400, 900, {60, 34, 1280, 832}},         // wider and higher than twice
      {3000, 840, {860, 4, 1280, 832}},         // the height decides
      {1920, 1080, {320, 124, 1280, 832}},      // three across but only two high
      {700, 2000, {30, 792, 640, 416}},         // the width decides
      {641, 417, {0, 0, 640, 416}},             // odd spare pixels round down
      {643, 419, {1, 1, 640, 416}},
      {320, 200, {0, 0, 640, 416}},             // smaller than the base: cut, top left
      {0, 0, {0, 0, 640, 416}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(letterbox(c.width, c.height), c.expected) << c.width << " x " << c.height;
    EXPECT_EQ(window_scale(c.width, c.height), c.expected.width / kWindowBaseWidth) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace pelm
