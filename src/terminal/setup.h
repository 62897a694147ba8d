#pragma once

#include <optional>
#include <string>

namespace pelm {

class SignalWatch;

// What the terminal presenter settles before curses starts.

// Takes the character type of the environment's locale, so that numbers
// are read and printed the same everywhere. True when it is UTF-8;
// otherwise the glyphs fall back to ASCII and the terminal's own line
// drawing. A UTF-8 locale the environment names but this system lacks is
// stood in for by the C library's own.
bool use_locale_characters();

// The terminal description to drive the terminal with when it says it can
// do more than the description of TERM (xterm itself under TERM=xterm has
// 256 colours and a palette that can be set); nothing for TERM's own.
// Only terminals of the xterm family are asked, since some others show
// queries they do not know as text.
struct TypeToDrive {
  std::optional<std::string> type;
  std::string typed;          // what the terminal sent meanwhile, answers and keys
  bool answers_late = false;  // asked, and not answered in time
};
TypeToDrive type_to_drive(SignalWatch& signals);

}  // namespace pelm
