#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelm {

// `text` broken into lines of at most `width` characters, at spaces where
// it can be; a word longer than a line is cut. No line starts with the
// space it was broken at.
std::vector<std::string> wrap_words(std::string_view text, int width);

}  // namespace pelm
