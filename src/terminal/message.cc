// The message line of the terminal presenter: plain words outside the
// 80 x 25 screen, on the rows below it where the terminal has them, else
// over the screen's bottom rows until the next key.

#include <curses.h>

#include <algorithm>
#include <string>
#include <vector>

#include "terminal/device.h"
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

void TerminalDevice::take_message(const Screen& screen) {
  if (screen.messages == message_number_ && screen.message == message_) return;
  message_ = screen.message;
  message_number_ = screen.messages;
}

// The message sits at the foot of the terminal: on the rows below the
// screen, and where it needs more rows than those, on the screen's last
// rows too until the next key, after which it keeps to the rows below.
bool TerminalDevice::message_as_drawn() const {
  return message_painted_ == message_number_ && message_rows_below_ >= 0 &&
         message_covered_ == (message_number_ != message_dismissed_);
}

void TerminalDevice::paint_message() {
  if (message_as_drawn()) return;
  const int width = COLS;
  const int below = LINES - kTextRows;
  const bool may_cover = message_number_ != message_dismissed_;
  const std::string text = shown_text(message_, repertoire_.unicode);
  const int room = below + (may_cover ? kMostRowsOver : 0);
  const std::vector<std::string> lines = text.empty() ? std::vector<std::string>{} : fitted_lines(text, width, room);
  const int rows = static_cast<int>(lines.size());
  const int over = std::max(0, rows - below);
  for (int k = 0; k < rows; ++k) {
    output_->text(kTextRows - over + k + 1, 1, bar_text(lines[static_cast<std::size_t>(k)], width), true);
  }
  for (int k = std::max(0, rows - over); k < std::max(message_rows_below_, 0); ++k) {
    output_->clear_row_from(kTextRows + k + 1, 1);
  }
  for (int row = kTextRows - over + 1; row <= kTextRows; ++row) {
    // The cells under the bar are drawn again once the bar goes.
    for (int col = 1; col <= kTextCols; ++col) {
      painted_[static_cast<std::size_t>((row - 1) * kTextCols + col - 1)] = Glyph{U'\0', 0, 0, false, false, true};
    }
    unpainted_.mark(row, 1);
    unpainted_.mark(row, kTextCols);
  }
  message_rows_below_ = rows - over;
  message_rows_over_ = over;
  message_painted_ = message_number_;
  message_covered_ = may_cover;
}

void TerminalDevice::dismiss_message() {
  if (message_rows_over_ == 0) return;
  message_dismissed_ = message_number_;
  paint_with_picture(nullptr);
  write_out();
}

}  // namespace pelm
