#include "terminal/message_line.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "screen/text_wrap.h"

namespace pelm {
namespace {

// Over the screen the message covers at most this many rows, so that most
// of what it speaks of stays in sight.
constexpr int kMostRowsOver = 2;
constexpr std::string_view kCut = "...";

// Bytes the terminal would take as controls, and beyond ASCII where the
// locale is not UTF-8, show as '?'.
std::string shown_text(std::string_view text, bool unicode) {
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    shown += (byte < 32 || byte == 127 || (byte > 127 && !unicode)) ? '?' : c;
  }
  return shown;
}

// The wrapped lines, at most `rows` of them; a cut is marked.
std::vector<std::string> fitted_lines(std::string_view text, int width, int rows) {
  if (rows <= 0 || width <= static_cast<int>(kCut.size())) return {};
  std::vector<std::string> lines = wrap_words(text, width);
  if (static_cast<int>(lines.size()) <= rows) return lines;
  lines.resize(static_cast<std::size_t>(rows));
  std::string& last = lines.back();
  const std::size_t keep = std::min(last.size(), static_cast<std::size_t>(width) - kCut.size());
  last = last.substr(0, keep) + std::string(kCut);
  return lines;
}

// `line` filled with spaces to `width` columns, for a bar.
std::string bar_text(const std::string& line, int width) {
  int columns = 0;
  for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return line + std::string(static_cast<std::size_t>(std::max(0, width - columns)), ' ');
}

}  // namespace

void MessageLine::take(const Screen& screen) {
  if (screen.messages == number_ && screen.message == text_) return;
  text_ = screen.message;
  number_ = screen.messages;
}

bool MessageLine::as_drawn() const {
  return painted_ == number_ && rows_below_ >= 0 && covered_ == (number_ != dismissed_);
}

void MessageLine::paint(TerminalOutput& out, int lines, int cols, bool unicode) {
  const int below = std::max(0, lines - kTextRows);
  const bool may_cover = number_ != dismissed_;
  const std::string text = shown_text(text_, unicode);
  const int room = below + (may_cover ? kMostRowsOver : 0);
  const std::vector<std::string> wrapped = text.empty() ? std::vector<std::string>{} : fitted_lines(text, cols, room);
  const int rows = static_cast<int>(wrapped.size());
  const int over = std::max(0, rows - below);
  for (int k = 0; k < rows; ++k) {
    out.text(kTextRows - over + k + 1, 1, bar_text(wrapped[static_cast<std::size_t>(k)], cols), true);
  }
  for (int k = std::max(0, rows - over); k < std::max(rows_below_, 0); ++k) out.clear_row_from(kTextRows + k + 1, 1);
  rows_below_ = rows - over;
  rows_over_ = over;
  painted_ = number_;
  covered_ = may_cover;
}

bool MessageLine::dismiss() {
  if (rows_over_ == 0) return false;
  dismissed_ = number_;
  return true;
}

}  // namespace pelm
