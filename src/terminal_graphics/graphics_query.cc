/*
 * Asks a terminal what pictures it can show and turns its reply into a TerminalGraphics. The query
 * goes out through exchange_with_terminal, which keeps calling the parser on the bytes so far to
 * learn whether the device attributes are in; the full reply is then parsed once more for the
 * result. Three readers scan the same bytes independently, so typed keys between the answers do
 * not matter. Sizes are clamped as they are parsed, and cell_pixels clamps again, since it also
 * divides sizes that come from the line.
 */
#include "terminal_graphics/graphics_query.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "terminal_graphics/exchange.h"

namespace pelm {
namespace {

// The i=31 here and in kKittyAnswer must stay the same, for the reply is found by it.
constexpr std::string_view kKittyQuery = "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\";
constexpr std::string_view kKittyAnswer = "\033_Gi=31;";
constexpr std::string_view kCellSizeQuery = "\033[16t";
constexpr std::string_view kWindowSizeQuery = "\033[14t";
constexpr std::string_view kDeviceAttributesQuery = "\033[c";
constexpr std::string_view kStringEnd = "\033\\";
constexpr int kSixelAttribute = 4;
constexpr int kCellSizeReport = 6;    // CSI 6 ; height ; width t
constexpr int kWindowSizeReport = 4;  // CSI 4 ; height ; width t
// Answers are a few dozen bytes; past this the input is something else.
constexpr std::size_t kMostAnswerBytes = 1024;

// The numbers of "CSI [?] n ; n ... final" at `at`, or none when the bytes
// there are no such sequence ending in `final`.
std::optional<std::vector<int>> csi_numbers(std::string_view text, std::size_t at, bool private_mark, char final) {
  // Callers pass the place where they found the introducer, so skipping ESC, [ and the mark stays
  // within the text.
  std::size_t pos = at + 2 + (private_mark ? 1 : 0);
  std::vector<int> numbers;
  for (;;) {
    // An empty number is 0, as kitty's "CSI ? 62 ; c" has it.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    // Without digits the error is invalid_argument, value is still 0 and end has not moved; a
    // number past int is refused. "?62;c" gives 62 and 0.
    if (error != std::errc() && error != std::errc::invalid_argument) return std::nullopt;
    numbers.push_back(value);
    pos = static_cast<std::size_t>(end - text.data());
    if (pos >= text.size()) return std::nullopt;
    if (text[pos] == final) return numbers;
    if (text[pos] != ';') return std::nullopt;
    ++pos;
  }
}

void read_device_attributes(std::string_view text, TerminalGraphics& out) {
  for (std::size_t at = text.find("\033[?"); at != std::string_view::npos; at = text.find("\033[?", at + 1)) {
    const auto numbers = csi_numbers(text, at, true, 'c');
    if (!numbers) continue;
    out.answered = true;
    // The first number is the terminal's class; the features follow it.
    for (std::size_t i = 1; i < numbers->size(); ++i) out.sixel = out.sixel || (*numbers)[i] == kSixelAttribute;
    return;
  }
}

PixelSize within(PixelSize size, PixelSize least, PixelSize most) {
  return {std::clamp(size.width, least.width, most.width), std::clamp(size.height, least.height, most.height)};
}

// A later report of the same kind replaces an earlier one. Device attributes also begin with ESC
// [, but their ? makes csi_numbers fail.
void read_sizes(std::string_view text, TerminalGraphics& out) {
  for (std::size_t at = text.find("\033["); at != std::string_view::npos; at = text.find("\033[", at + 1)) {
    const auto numbers = csi_numbers(text, at, false, 't');
    if (!numbers || numbers->size() != 3 || (*numbers)[1] <= 0 || (*numbers)[2] <= 0) continue;
    // Reports give the height first: 6;16;8 is a cell 8 wide and 16 tall.
    const PixelSize size{(*numbers)[2], (*numbers)[1]};
    if ((*numbers)[0] == kCellSizeReport) out.cell = within(size, kSmallestCell, kLargestCell);
    if ((*numbers)[0] == kWindowSizeReport) {
      out.window = within(size, {1, 1}, {kLargestTextArea, kLargestTextArea});
    }
  }
}

void read_kitty(std::string_view text, TerminalGraphics& out) {
  const std::size_t at = text.find(kKittyAnswer);
  if (at == std::string_view::npos) return;
  const std::size_t message = at + kKittyAnswer.size();
  // Without its end the message may be incomplete, so it does not count, even if it starts with
  // OK.
  const std::size_t end = text.find(kStringEnd, message);
  out.kitty = end != std::string_view::npos && text.substr(message, end - message) == "OK";
}

void read_line_size(int fd, TerminalGraphics& out) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return;
  out.rows = size.ws_row;
  out.cols = size.ws_col;
  if (size.ws_xpixel > 0 && size.ws_ypixel > 0) out.line_pixels = PixelSize{size.ws_xpixel, size.ws_ypixel};
}

}  // namespace

std::string graphics_query() {
  return std::string(kKittyQuery) + std::string(kCellSizeQuery) + std::string(kWindowSizeQuery) +
         std::string(kDeviceAttributesQuery);
}

TerminalGraphics read_graphics_answers(std::string_view received) {
  TerminalGraphics out;
  read_device_attributes(received, out);
  read_sizes(received, out);
  read_kitty(received, out);
  return out;
}

std::optional<PixelSize> cell_pixels(const TerminalGraphics& t) {
  if (t.cell) return within(*t.cell, kSmallestCell, kLargestCell);
  if (t.rows <= 0 || t.cols <= 0) return std::nullopt;
  for (const std::optional<PixelSize>& whole : {t.window, t.line_pixels}) {
    if (!whole) continue;
    const PixelSize cell{whole->width / t.cols, whole->height / t.rows};
    // Division rounds down, so 484 x 316 over 80 x 24 is 6 x 13; a side of 0 moves on to the next
    // source.
    if (cell.width > 0 && cell.height > 0) return within(cell, kSmallestCell, kLargestCell);
  }
  return std::nullopt;
}

TerminalGraphics ask_terminal_graphics(SignalWatch& signals, int in, int out, std::chrono::milliseconds limit) {
  TerminalGraphics terminal;
  const auto answered = [](std::string_view received) { return read_graphics_answers(received).answered; };
  const std::optional<std::string> received =
      exchange_with_terminal(signals, in, out, graphics_query(), limit, kMostAnswerBytes, answered);
  if (!received) return terminal;
  terminal = read_graphics_answers(*received);
  // Set after the assignment above, which would otherwise overwrite both fields with defaults.
  terminal.received = std::move(*received);
  terminal.asked = true;
  read_line_size(out, terminal);
  return terminal;
}

}  // namespace pelm
