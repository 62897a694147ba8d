#pragma once

#include <memory>
#include <string>

namespace pelm {

class Console;
class FileSystem;
class InputFile;
class StepRunner;

// Lines of the help file on one page; the text is laid out for it.
inline constexpr int kHelpLinesPerPage = 21;

inline constexpr const char* kHelpFile = "pelminfo.doc";

// The copy of the help file that an install puts in the program's data
// folder (PELM_DATADIR, fixed when the program is built).
inline std::string installed_help_file() { return std::string(PELM_DATADIR) + "/" + kHelpFile; }

// Step 2860's open: the help file of the current folder, or where there is
// none the installed copy. Raises error 53 with both places named when
// neither is there, and any other failure of the first as it is.
std::unique_ptr<InputFile> open_help_file(FileSystem& files);

// Steps 2840 to 3020: pages through the help file, 21 lines to a page, in
// the colour in force, waiting for a key after each page. It always comes
// back to its caller, also when the file cannot be opened or read.
void show_help(Console& console, FileSystem& files, StepRunner& trap);

}  // namespace pelm
