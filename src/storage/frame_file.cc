#include "storage/frame_file.h"

#include <memory>
#include <string_view>

#include "common/error.h"
#include "common/number_format.h"
#include "common/number_parse.h"
#include "common/program.h"
#include "common/steps.h"
#include "control/error_trap.h"
#include "platform/file_system.h"

namespace pelm {
namespace {

// Leading spaces, then the number the line starts with; 0 when it starts
// with none. A value beyond a single's range is an overflow, not infinity.
float value_of_line(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  const ParsedNumber number = parse_leading_number(line);
  if (number.overflow) throw Error(kOverflow);
  return number.value;
}

}  // namespace

std::string frame_file_line(float value) { return format_number(value); }

bool load_frame(FileSystem& files, ErrorTrap& trap, Frame& frame) {
  std::unique_ptr<InputFile> file;
  if (trap.run(step::kOpenFrameFile, [&] { file = files.open_for_reading(kFrameFileName); }) != Resume::kNext) {
    return false;
  }
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      std::string line;
      if (trap.run(step::kReadLine, [&] { line = file->read_line(); }) != Resume::kNext) return false;
      if (trap.run(step::kSetCell, [&] { frame.set(row, col, value_of_line(line)); }) != Resume::kNext) {
        return false;
      }
    }
  }
  file.reset();  // 2340: lines after the 160th are never read
  return true;
}

bool load_frame(Program& program) { return load_frame(program.files, program.trap, program.state.frame); }

}  // namespace pelm
