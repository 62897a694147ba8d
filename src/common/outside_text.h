#pragma once

#include <string>
#include <string_view>

namespace pelm {

// Text that came from outside the program (a file's content, a name given
// on the command line, a string a USB adapter reports) as it may be shown
// on a terminal or written to a log: every control character is spelt out,
// so that nothing in it can move the cursor, set a title, write to the
// clipboard or end a log line.
//
// A C0 control or DEL becomes "\x1b" (two hex digits); a C1 control written
// as UTF-8 (C2 80 .. C2 9F) becomes "\u009b"; a byte that is not part of
// well-formed UTF-8 (a lone C1 byte 9B among them) becomes "\x9b". Every
// other character, ASCII or not, stays as it was. The result holds no
// control character, so escaping it again changes nothing.
std::string escape_controls(std::string_view text);

// The same for text of several lines, each ended by LF, such as what a
// command leaves for standard error: the LFs stay, all else is escaped.
std::string escape_controls_keeping_lines(std::string_view text);

}  // namespace pelm
