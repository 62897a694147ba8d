#pragma once

// What the program shows, from the program itself on fakes, for end-to-end
// tests to compare a real terminal's or a saved picture's pixels with.

#include <string>
#include <vector>

#include "control/program_menu.h"
#include "control/startup.h"
#include "support/test_program.h"
#include "support/test_support.h"

namespace pelm {

// A frame with a ridge, so the relief has height to show.
inline std::string ridge_frame_file() {
  return frame_file_for([](int row, int col) { return static_cast<float>(row == 8 ? 40 + col * 3 : (row + col) % 4); });
}

// The title screen and the relief of `frame_file` (menu choice 2), as the
// program shows them: F12 at each on a whole program on fakes keeps them.
inline std::vector<Screen> title_and_relief(const std::string& frame_file) {
  TestProgram fake;
  fake.files.files[kFrameFileName] = frame_file;
  fake.sensor_replies([](int, int) { return 0; });
  fake.keys.press(kKeyF12);
  fake.keys.type(" ");
  fake.keys.type_line("2");
  fake.keys.press(kKeyF12);
  fake.keys.type("x");
  fake.keys.type_line("6");
  run_program(fake.program, program_menu());
  return fake.snapshots.saved;
}

}  // namespace pelm
