/*
 * Turns a frame of 160 cells into text, one number a line, and reads it back by two routes.
 * load_frame runs the opening, each line and each cell as a step, stops at the first that fails
 * and takes whatever number a line starts with; read_frame_file throws instead and wants one
 * number per line. Both fetch lines through read_frame_line, which bounds the memory a line takes.
 * Cells go row by row in writers and readers alike, so a line's place in the file alone tells its
 * cell.
 */
#include "storage/frame_file.h"

#include <algorithm>
#include <memory>

#include "common/error.h"
#include "common/number_format.h"
#include "common/program_state.h"
#include "common/step_runner.h"
#include "common/steps.h"
#include "services/file_system.h"

namespace pelm {
namespace {

// Advice stands after the error's own text in the message, and the tests compare the whole
// message, so a new wording here needs one there.
constexpr std::string_view kWhereTheFrameIs =
    "Choice 1 saves a frame as PELM.DAT in the folder pelm was started in: save one first, or start pelm there";
constexpr std::string_view kDamagedFrame =
    "PELM.DAT is cut short or holds a number out of range: save a frame again with choice 1";

}  // namespace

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

// Blanks alone are passed over: a tab stays, so "\t7" starts with no number and reads as 0.
ParsedNumber parse_frame_line(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return parse_leading_number(line);
}

float frame_line_value(std::string_view line) {
  const ParsedNumber number = parse_frame_line(line);
  if (number.overflow) throw Error(kOverflow);
  return number.value;
}

void save_frame(FileSystem& files, const Frame& frame, const std::string& name) {
  // The stored frame is replaced at commit() below; a write that throws leaves this function
  // before it.
  const std::unique_ptr<OutputFile> file = files.create_replacing(name);
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) file->write_line(frame_file_line(frame.at(row, col)));
  }
  file->commit();
}

std::string read_frame_line(InputFile& file, bool* whole) {
  std::string kept;
  bool ended = file.read_piece(kept, kFrameLineBytes);
  std::size_t first = kept.find_first_not_of(' ');
  // A piece of nothing but blanks is dropped and the next read over it, so 100000 leading blanks
  // cost no more memory than one piece.
  while (first == std::string::npos && !ended) {
    ended = file.read_piece(kept, kFrameLineBytes);
    first = kept.find_first_not_of(' ');
  }
  if (whole != nullptr) *whole = true;
  if (first == std::string::npos) return {};
  kept.erase(0, first);
  std::string more;
  // Blanks erased from the front made room, so the line is read on until it ends or the kept part
  // is full.
  while (!ended && kept.size() < kFrameLineBytes) {
    ended = file.read_piece(more, kFrameLineBytes - kept.size());
    kept += more;
  }
  if (!ended && whole != nullptr) {
    // One byte more tells a line of exactly that length from a longer one;
    // the rest of a longer one is left unread for a caller that gives up.
    ended = file.read_piece(more, 1);
    *whole = ended && more.empty();
    return kept;
  }
  // Without this the next call would take the tail of this line for a line of its own, and each
  // later cell would shift.
  if (!ended) file.skip_line();
  return kept;
}

bool load_frame(FileSystem& files, StepRunner& steps, Frame& frame) {
  std::unique_ptr<InputFile> file;
  // Each step that fails ends the load: without the file, or with a line
  // missing or unreadable, the frame cannot be complete.
  const auto open = [&] {
    with_advice(kWhereTheFrameIs, [&] { file = files.open_for_reading(kFrameFileName); });
  };
  if (steps.run(step::kOpenFrameFile, open) != StepResult::kDone) return false;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      std::string line;
      const auto read = [&] { with_advice(kDamagedFrame, [&] { line = read_frame_line(*file); }); };
      if (steps.run(step::kReadLine, read) != StepResult::kDone) return false;
      const auto set = [&] { with_advice(kDamagedFrame, [&] { frame.set(row, col, frame_line_value(line)); }); };
      if (steps.run(step::kSetCell, set) != StepResult::kDone) return false;
    }
  }
  file.reset();  // 2340: lines after the 160th are never read
  return true;
}

namespace {

// The line as a message quotes it: short, and only printable bytes.
std::string quoted(std::string_view line) {
  constexpr std::size_t kShown = 24;
  std::string text;
  // A tab or any other byte outside blank to '~' shows as '?', so a quoted line cannot upset the
  // terminal.
  for (const char c : line.substr(0, kShown)) text += c >= ' ' && c <= '~' ? c : '?';
  return "'" + text + (line.size() > kShown ? "...'" : "'");
}

float strict_line_value(std::string_view line, const std::string& where) {
  // For an empty or all-blank line the search gives npos; min turns that into the line's size, so
  // substr gets a valid start and the length of 0 refuses the line.
  const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
  const ParsedNumber number = parse_leading_number(line.substr(start));
  const std::string_view rest = line.substr(start + number.length);
  // Shape is tested before range: forty 9s and an x are reported as not a number, though the
  // digits alone would overflow. In "12,5" the rest ",5" refuses the line.
  if (number.length == 0 || rest.find_first_not_of(' ') != std::string_view::npos) {
    throw Error(kIllegalFunctionCall, where + ": not a number: " + quoted(line));
  }
  if (number.overflow) throw Error(kOverflow, where + ": number too large: " + quoted(line));
  return number.value;
}

}  // namespace

Frame read_frame_file(FileSystem& files, const std::string& path) {
  std::unique_ptr<InputFile> file;
  try {
    file = files.open_for_reading(path);
  } catch (const Error& e) {
    throw Error(e.code(), naming(path, e.what()));
  }
  Frame frame;
  for (int n = 0; n < Frame::kDataCells; ++n) {
    const std::string where = path + " line " + std::to_string(n + 1);
    std::string line;
    try {
      if (file->at_end()) {
        throw Error(kInputPastEnd, path + ": " + std::to_string(n) + (n == 1 ? " line" : " lines") +
                                       ", a frame needs " + std::to_string(Frame::kDataCells));
      }
      bool whole = true;
      line = read_frame_line(*file, &whole);
      if (!whole) {
        throw Error(kIllegalFunctionCall, where + ": longer than " + std::to_string(kFrameLineBytes) +
                                              " bytes after its leading spaces");
      }
    } catch (const Error& e) {
      // Messages made above already begin with the path, and the tests expect it once in the
      // result.
      throw Error(e.code(), naming(path, e.what()));
    }
    frame.set(n / Frame::kDataCols + 1, n % Frame::kDataCols + 1, strict_line_value(line, where));
  }
  return frame;
}


}  // namespace pelm
