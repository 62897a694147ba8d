#pragma once

#include <string>

#include "common/frame.h"

namespace pelm {

class ErrorTrap;
class FileSystem;
struct Program;

// The stored frame: 160 lines, one value each in the number display form
// (" 17 "), in the order the sensor sends them, each ended by CR LF.
inline constexpr const char* kFrameFileName = "PELM.DAT";

// The text of the line that stores one value; the file adds the line end.
std::string frame_file_line(float value);

// Steps 2270 to 2340: fills the 160 data cells of `frame` from the stored
// frame. False when a step failed and was reported: the load stops there and
// the cells read so far keep their new values.
bool load_frame(FileSystem& files, ErrorTrap& trap, Frame& frame);
bool load_frame(Program& program);

}  // namespace pelm
