/*
 * Peels one line at a time off the front of the view until the rest fits in `room`; a width of 0
 * or less gives no lines.
 */
#include "screen/text_wrap.h"

namespace pelm {

std::vector<std::string> wrap_words(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  const auto room = static_cast<std::size_t>(width);
  while (!text.empty()) {
    if (text.size() <= room) {
      lines.emplace_back(text);
      break;
    }
    // The search includes index `room`: "one two three" at 7 breaks at the space there, keeping
    // "one two" whole.
    std::size_t cut = text.rfind(' ', room);
    const bool at_space = cut != std::string_view::npos && cut > 0;
    if (!at_space) cut = room;
    std::string_view line = text.substr(0, cut);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

}  // namespace pelm
