#pragma once

namespace pelm {

struct Program;

// Lines of the help file on one page; the text is laid out for it.
inline constexpr int kHelpLinesPerPage = 21;

// Steps 2840 to 3020: pages through the help file, 21 lines to a page, in
// the colour in force, waiting for a key after each page. It always comes
// back to its caller, also when the file cannot be opened or read.
void show_help(Program& program);

}  // namespace pelm
