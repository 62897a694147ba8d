#include "storage/frame_file.h"

#include <memory>

#include "common/error.h"
#include "common/number_format.h"
#include "common/program.h"
#include "common/program_state.h"
#include "common/step_runner.h"
#include "common/steps.h"
#include "platform/file_system.h"

namespace pelm {

std::string frame_file_line(float value) { return format_number(value); }

std::string frame_file_text(const Frame& frame) {
  std::string text;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      text += frame_file_line(frame.at(row, col));
      text += kFrameLineEnd;
    }
  }
  return text;
}

ParsedNumber parse_frame_line(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return parse_leading_number(line);
}

float frame_line_value(std::string_view line) {
  const ParsedNumber number = parse_frame_line(line);
  if (number.overflow) throw Error(kOverflow);
  return number.value;
}

std::string read_frame_line(InputFile& file) {
  std::string kept;
  bool ended = file.read_piece(kept, kFrameLineBytes);
  std::size_t first = kept.find_first_not_of(' ');
  while (first == std::string::npos && !ended) {
    ended = file.read_piece(kept, kFrameLineBytes);
    first = kept.find_first_not_of(' ');
  }
  if (first == std::string::npos) return {};
  kept.erase(0, first);
  std::string more;
  while (!ended && kept.size() < kFrameLineBytes) {
    ended = file.read_piece(more, kFrameLineBytes - kept.size());
    kept += more;
  }
  if (!ended) file.skip_line();
  return kept;
}

bool load_frame(FileSystem& files, StepRunner& steps, Frame& frame) {
  std::unique_ptr<InputFile> file;
  // Each step that fails ends the load: without the file, or with a line
  // missing or unreadable, the frame cannot be complete.
  if (steps.run(step::kOpenFrameFile, [&] { file = files.open_for_reading(kFrameFileName); }) != StepResult::kDone) {
    return false;
  }
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      std::string line;
      if (steps.run(step::kReadLine, [&] { line = read_frame_line(*file); }) != StepResult::kDone) return false;
      if (steps.run(step::kSetCell, [&] { frame.set(row, col, frame_line_value(line)); }) != StepResult::kDone) {
        return false;
      }
    }
  }
  file.reset();  // 2340: lines after the 160th are never read
  return true;
}

bool load_frame(Program& program) { return load_frame(program.files, program.trap, program.state.frame); }

}  // namespace pelm
