#include "history/stored_text.h"

#include <algorithm>

#include "storage/recording.h"

namespace pelm::history {

std::string lines_text(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

LocalTime time_of(const std::string& text, std::int64_t utc_ms) {
  if (const std::optional<LocalTime> parsed = parse_timestamp(text)) return *parsed;
  return {std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(utc_ms)), {}};
}

}  // namespace pelm::history
