#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "screen/screen.h"

namespace pelm {

// A bitmap as text: one line for each row that has lit pixels, "y: runs",
// each run "x" or "first-last". Small enough to keep as a fixture and to
// read in a diff.
inline std::string bitmap_runs(const Bitmap& bitmap) {
  std::ostringstream out;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    std::string runs;
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (!bitmap.get(x, y)) continue;
      int last = x;
      while (bitmap.get(last + 1, y)) ++last;
      runs += ' ' + std::to_string(x);
      if (last > x) runs += '-' + std::to_string(last);
      x = last;
    }
    if (!runs.empty()) out << y << ':' << runs << '\n';
  }
  return out.str();
}

// Compares with tests/fixtures/<name>. With PELM_UPDATE_FIXTURES set in the
// environment the fixture is written instead, to be looked at before it is
// committed.
inline ::testing::AssertionResult matches_fixture(const Bitmap& bitmap, const std::string& name) {
  const std::string path = std::string(PELM_SOURCE_DIR) + "/tests/fixtures/" + name;
  const std::string actual = bitmap_runs(bitmap);
  if (std::getenv("PELM_UPDATE_FIXTURES") != nullptr) {
    std::ofstream(path) << actual;
    return ::testing::AssertionFailure() << "wrote " << name << "; review it, then run again without PELM_UPDATE_FIXTURES";
  }
  std::ifstream in(path);
  if (!in) return ::testing::AssertionFailure() << "no fixture " << name;
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the picture differs from " << name << "; it is now:\n" << actual;
}

}  // namespace pelm
