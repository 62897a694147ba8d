#pragma once

#include <string>
#include <vector>

#include "sensor/program.h"

namespace pelm {

class InputWait;
class WallClock;

struct CalibrateOptions {
  std::string output;                          // -o FILE
  std::vector<float> levels_kpa{20, 50, 100};  // in the order they are asked for
  int frames = 30;                             // at each level
  std::string pad_name;                        // asked for when empty
  bool operator==(const CalibrateOptions&) const = default;
};

// Exit statuses of an interactive calibration besides 0 (written).
inline constexpr int kCalibrationCancelled = 1;
inline constexpr int kCalibrationFailed = 3;  // the sensor was lost, or the file cannot be written

// `pelm calibrate` at a terminal: asks for the pad's name, then guides the
// operator through the levels ("apply 20 kPa over the whole pad, then press
// Enter"), takes the frames of each after Enter and shows what each gave,
// and writes the calibration to the output through the program's files.
// Esc cancels at any prompt, writing nothing. What happened is left in
// `report`, for standard output once the terminal is given back. Returns
// the exit status.
int run_calibrate_session(const CalibrateOptions& options, Program& program, InputWait& waits, WallClock& wall,
                          std::string& report);

}  // namespace pelm
