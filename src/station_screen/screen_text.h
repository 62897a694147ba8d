#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelm {

// UTF-8 text (a reason, a part id from the history) as code page 437 bytes
// for the screen: ASCII as it is, the characters the code page has (°, ±)
// as its bytes, dashes as '-', and control characters, bytes that are no
// UTF-8 and characters it lacks as '?', so nothing from the history can
// move the cursor or change the colours.
std::string screen_text(std::string_view utf8);

// `text` broken at spaces into lines of at most `width` bytes, the lines
// after the first indented by `indent`; a word longer than a line is cut.
std::vector<std::string> wrapped(const std::string& text, std::size_t width, std::size_t indent);

// `text` cut to `width` bytes, or padded with blanks to it.
std::string fitted(const std::string& text, std::size_t width);

}  // namespace pelm
