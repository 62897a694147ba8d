#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/frame.h"
#include "common/number_parse.h"

namespace pelm {

class FileSystem;
class InputFile;
class StepRunner;

// The stored frame: 160 lines, one value each in the number display form
// (" 17 "), in the order the sensor sends them, each ended by CR LF.
inline constexpr const char* kFrameFileName = "PELM.DAT";
inline constexpr std::string_view kFrameLineEnd = "\r\n";

// The text of the line that stores one value; the file adds the line end.
std::string frame_file_line(float value);
// The whole file for a frame's data cells, line ends included.
std::string frame_file_text(const Frame& frame);

// What one line (without its line end) holds: leading spaces, then the
// number it starts with; 0 when it starts with none.
ParsedNumber parse_frame_line(std::string_view line);
// The same as a cell value: a number beyond a single's range raises
// error 6 (overflow) instead of giving infinity.
float frame_line_value(std::string_view line);

// Writes the frame in place of the stored one (or of the frame file
// `name`), all or nothing: after a failure (pelm::Error) the file is as it
// was.
void save_frame(FileSystem& files, const Frame& frame, const std::string& name = kFrameFileName);

// A line of the stored frame counts from its first byte after its leading
// spaces, for this many bytes: far more than any number the program writes
// or a person types. The rest of a longer line is passed over unread, so a
// frame file of any size is read in the same small memory.
inline constexpr std::size_t kFrameLineBytes = 4096;

// The part of the next line that holds its number: the leading spaces are
// passed over, then at most kFrameLineBytes bytes are kept and the rest of
// the line is skipped. Raises error 62 when no line is left. With `whole`,
// tells whether the line ended within what was kept; a longer line is then
// not skipped, for a caller that gives up on the file.
std::string read_frame_line(InputFile& file, bool* whole = nullptr);

// Steps 2270 to 2340: fills the 160 data cells of `frame` from the stored
// frame. False when a step failed and was reported: the load stops there and
// the cells read so far keep their new values.
bool load_frame(FileSystem& files, StepRunner& steps, Frame& frame);
// The commands' reading of a frame file `path`, stricter than the menu's:
// each of the first 160 lines must hold one number and nothing else but
// spaces, and a failure raises pelm::Error with a message that names the
// file and, for what it holds, the line: 62 when it has fewer than 160
// lines, 6 for a number beyond a single's range, 5 for a line that is not
// one number. Lines after the 160th are never read.
Frame read_frame_file(FileSystem& files, const std::string& path);

}  // namespace pelm
