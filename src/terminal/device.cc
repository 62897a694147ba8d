#include "terminal/device.h"

#include <algorithm>

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/error.h"
#include "picture/bitmap_font.h"
#include "terminal_graphics/braille.h"
#include "system/exit_cleanup.h"
#include "system/write_all.h"
#include "terminal/check.h"
#include "terminal/keys.h"
#include "terminal/setup.h"
#include "screen/text_wrap.h"

namespace pelm {
namespace {

// Bytes of the shortest absolute cursor move ("ESC [ r ; c H").
constexpr int kShortestMove = 6;
// The graphics page has two colours: its pixels and its text show light on
// black whatever the text colours in force.
constexpr int kGraphicsInk = 15;
constexpr int kGraphicsPaper = 0;

// Rounded up: curses scales back down by truncation, so 0x55 stays 0x55.
short to_curses_scale(std::uint8_t level) { return static_cast<short>((level * 1000 + 254) / 255); }

int cell_index(int row, int col) { return (row - 1) * kTextCols + (col - 1); }

// The terminal's own line drawing character of that letter; curses puts in
// an ASCII stand-in where the terminal has none.
chtype line_drawing(char letter) { return NCURSES_ACS(static_cast<unsigned char>(letter)); }

// A capability's bytes without its padding marks ("$<5>"): they are for
// terminals that needed time, and these bytes go out with a plain write.
std::string without_padding(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    const std::size_t pad = text.find("$<");
    bytes.append(text.substr(0, pad));
    if (pad == std::string_view::npos) break;
    const std::size_t close = text.find('>', pad);
    text.remove_prefix(close == std::string_view::npos ? text.size() : close + 1);
  }
  return bytes;
}

// A string capability of the terminal, padding marks and all; empty where
// the terminal has none. Parameters are filled in before the marks go.
std::string capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

// Whether the terminal's description names a line drawing character for
// `letter` (curses' own table also holds letters a terminal lacks).
bool draws_line_character(char letter) {
  const std::string pairs = capability("acsc");
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == letter) return true;
  }
  return false;
}

std::string with_parameter(const std::string& format, int value) {
  return format.empty() ? std::string() : without_padding(tiparm(format.c_str(), value));
}

// What endwin would send, read from the terminal's description while curses
// holds it: attributes and colours back to normal, the cursor shown, the
// keypad and the normal screen back. Padding marks are dropped, as these
// bytes go out with a plain write.
std::string reset_sequence() {
  std::string bytes;
  for (const char* name : {"sgr0", "op", "oc", "cnorm", "rmkx", "rmcup"}) bytes += without_padding(capability(name));
  return bytes;
}

// A descriptor of its own for the terminal, that never blocks: a write to a
// terminal that is stopped or busy fails at once instead of waiting.
int open_non_blocking(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) return -1;
  return ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

TerminalDevice::TerminalDevice(SignalWatch& signals, Streams streams, ExitCleanup* cleanup,
                               const std::array<char, 16>& block_shades)
    : signals_(signals), in_fd_(fileno(streams.in)), out_fd_(fileno(streams.out)), cleanup_(cleanup) {
  repertoire_.unicode = use_locale_characters();
  repertoire_.block_shades = block_shades;
  // Only the program's own terminal is asked what it is.
  const bool own = streams.in == stdin && streams.out == stdout;
  std::optional<std::string> type;
  TypeToDrive asked;
  if (streams.type != nullptr) {
    type = streams.type;
  } else if (own) {
    asked = type_to_drive(signals_);
    type = asked.type;
  }
  termios found{};
  const bool have_modes = tcgetattr(out_fd_, &found) == 0;
  if (type) terminal_ = newterm(type->c_str(), streams.out, streams.in);
  if (terminal_ == nullptr && streams.type == nullptr) terminal_ = newterm(nullptr, streams.out, streams.in);
  if (terminal_ == nullptr) {
    const char* term = streams.type != nullptr ? streams.type : std::getenv("TERM");
    const std::string fallback = "cannot drive this terminal (TERM=" + std::string(term ? term : "") + ")";
    throw std::runtime_error(own ? terminal_refusal().value_or(fallback) : fallback);
  }
  set_term(terminal_);
  cbreak();  // keys one by one, but Ctrl-C still interrupts
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Curses reads no key, but its keypad mode makes the terminal send the
  // keys its description names.
  keypad(stdscr, TRUE);
  typeahead(-1);  // curses would look at the keyboard before each update
  curs_set(0);
  start_colors();
  repertoire_.colors = color_mode_ != ColorMode::kNone;
  // A terminal without a solid block (the VT100 set has none) gets its
  // checkerboard, which still fills the cell.
  if (!draws_line_character('0')) block_letter_ = 'a';
  // Curses' own first update (the screen cleared) goes out now; after it
  // curses has nothing left to draw, so it never draws again.
  refresh();
  blank_from_curses_ = true;
  output_.emplace(terminal_codes());
  output_->set_size(LINES, COLS);
  keys_.emplace(signals_, in_fd_, KeyReader(terminal_key_sequences(), repertoire_.unicode));
  keys_->read_first(asked.typed);
  if (asked.answers_late) keys_->expect_answers();
  wanted_.fill(glyph({U' ', false}, 7, 0, false));
  signals_.on_resize([this] { resize(); });
  register_for_emergency(have_modes ? &found : nullptr);
}

void TerminalDevice::register_for_emergency(const termios* found) {
  if (cleanup_ == nullptr || found == nullptr) return;
  reset_fd_ = open_non_blocking(out_fd_);
  cleanup_->keep_terminal(out_fd_, *found, reset_sequence(), reset_fd_);
}

TerminalDevice::~TerminalDevice() {
  signals_.on_resize({});
  restore();
}

void TerminalDevice::restore() {
  if (terminal_ == nullptr) return;
  if (picture_) {
    picture_->before_paint(Screen{});  // a text page takes the picture down
    output_->pass_through(picture_->after_paint(false, true));
  }
  // The terminal goes back in its own colours, with the cursor on the
  // bottom row where curses leaves it anyway: curses drew none of the
  // screen, so its own move there starts from a place it only guesses.
  output_->reset();
  output_->move(LINES, 1);
  write_out();
  endwin();  // also puts back colours redefined by init_color
  delscreen(terminal_);
  terminal_ = nullptr;
  std::fflush(stdout);
  if (cleanup_ != nullptr) cleanup_->forget_terminal();
  if (reset_fd_ >= 0) ::close(reset_fd_);
  reset_fd_ = -1;
}

void TerminalDevice::start_colors() {
  if (has_colors()) start_color();
  color_mode_ = choose_color_mode(has_colors(), can_change_color(), COLORS);
  if (color_mode_ == ColorMode::kNone) return;
  for (int screen_color = 0; screen_color < 16; ++screen_color) {
    colors_[screen_color] = terminal_color(color_mode_, screen_color);
    if (color_mode_ != ColorMode::kRedefined) continue;
    const Rgb rgb = kVgaPalette[screen_color];
    init_color(colors_[screen_color].number, to_curses_scale(rgb.r), to_curses_scale(rgb.g), to_curses_scale(rgb.b));
  }
}

TerminalCodes TerminalDevice::terminal_codes() const {
  TerminalCodes codes;
  codes.move = [cup = capability("cup")](int row, int col) { return without_padding(tiparm(cup.c_str(), row, col)); };
  const auto plain = [](const char* name) { return without_padding(capability(name)); };
  codes.cursor_left = plain("cub1");
  codes.clear = plain("clear");
  codes.clear_to_end_of_row = plain("el");
  codes.normal = plain("sgr0");
  codes.bold = plain("bold");
  codes.blink = plain("blink");
  codes.reverse = plain("rev");
  codes.enter_line_drawing = plain("smacs");
  codes.exit_line_drawing = plain("rmacs");
  if (color_mode_ != ColorMode::kNone) {
    const std::string setaf = capability("setaf");
    const std::string setab = capability("setab");
    for (int c = 0; c < 16; ++c) codes.foreground[c] = with_parameter(setaf, colors_[c].number);
    for (int c = 0; c < 8; ++c) codes.background[c] = with_parameter(setab, colors_[c].number);
    codes.plain_colours = with_parameter(setaf, COLOR_WHITE) + with_parameter(setab, COLOR_BLACK);
  }
  codes.show_cursor = plain("cnorm");
  codes.hide_cursor = plain("civis");
  codes.bell = plain("bel");
  if (codes.bell.empty()) codes.bell = plain("flash");
  codes.last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  codes.erase_keeps_colours = tigetflag("bce") > 0;
  return codes;
}

Glyph TerminalDevice::glyph(TerminalChar ch, int fg, int bg, bool blink) const {
  fg &= 15;  // the model keeps them in range; the tables must never be overrun
  bg &= 7;
  Glyph out{ch.ch, static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg), colors_[fg].bold, blink};
  if (ch.acs) {
    const chtype drawn = line_drawing(ch.ch == U'0' ? block_letter_ : static_cast<char>(ch.ch));
    out.ch = static_cast<char32_t>(drawn & A_CHARTEXT);
    out.line_drawing = (drawn & A_ALTCHARSET) != 0;
  }
  return out;
}

// Only the cells the model marks as changed are looked at, unless the model
// is not the one rendered last or shows its other page.
void TerminalDevice::render(const Screen& screen) {
  message_.take(screen);
  cursor_.reset();
  if (screen.cursor_shown) cursor_.emplace(screen.cursor_row, screen.cursor_col);
  bool whole = rendered_screen_ != &screen || rendered_mode_ != screen.mode;
  const bool text = screen.mode == ScreenMode::kText;
  if (!repertoire_.colors) {
    // Every block on the page is drawn anew when the page's blocks change
    // from a frame to a map or back.
    const bool levels = text && blocks_are_levels(screen.text);
    whole = whole || levels != repertoire_.blocks_are_levels;
    repertoire_.blocks_are_levels = levels;
  }
  for (int row = 1; row <= kTextRows; ++row) {
    ColumnSpan columns;  // the whole row
    if (!whole) {
      columns = screen.page().changed_columns(row);
      if (!text) {
        const ColumnSpan pixels = screen.bitmap.changed_columns(row);
        columns = {std::min(columns.first, pixels.first), std::max(columns.last, pixels.last)};
      }
    }
    if (!columns.empty()) render_row(screen, row, columns);
  }
  screen.page().forget_changes();
  if (!text) screen.bitmap.forget_changes();
  rendered_screen_ = &screen;
  rendered_mode_ = screen.mode;
}

void TerminalDevice::render_row(const Screen& screen, int row, ColumnSpan columns) {
  for (int col = columns.first; col <= columns.last; ++col) {
    Glyph& out = wanted_[cell_index(row, col)];
    if (screen.mode == ScreenMode::kText) {
      const Cell& cell = screen.text.at(row, col);
      out = glyph(text_glyph(repertoire_, cell.ch, cell.fg), cell.fg, cell.bg, cell.blink);
    } else {
      const std::uint8_t text = screen.overlay.at(row, col).ch;
      const TerminalChar ch = text == Screen::kNoText
                                  ? picture_glyph(repertoire_, braille_cell(screen.bitmap, row, col))
                                  : text_glyph(repertoire_, text, kGraphicsInk);
      out = glyph(ch, kGraphicsInk, kGraphicsPaper, false);
    }
  }
  unpainted_.mark(row, columns.first);
  unpainted_.mark(row, columns.last);
}

void TerminalDevice::ring_bells(const Screen& screen) {
  if (screen.beeps < beeps_rung_) beeps_rung_ = screen.beeps;  // a different model
  for (; beeps_rung_ < screen.beeps; ++beeps_rung_) output_->bell();
}

bool TerminalDevice::fits() const { return LINES >= kTextRows && COLS >= kTextCols; }

void TerminalDevice::paint_too_small() {
  const std::string note = "terminal too small: " + std::to_string(COLS) + "x" + std::to_string(LINES) + " here, " +
                           std::to_string(kTextCols) + "x" + std::to_string(kTextRows) + " needed";
  if (showing_too_small_ && note == too_small_note_) return;
  too_small_note_ = note;
  output_->reset();
  output_->clear_screen();
  int row = 1;
  for (const std::string& line : wrap_words(note, COLS)) {
    if (row <= LINES) output_->text(row++, 1, line);
  }
  showing_too_small_ = true;
  painted_valid_ = false;
}

// Only cells that differ from what the terminal shows go out, so a frame
// painted cell by cell costs a few bytes per cell.
void TerminalDevice::paint() {
  if (!fits()) {
    paint_too_small();
    return;
  }
  if (!painted_valid_) {
    // Right after curses' own first update the terminal is blank already.
    if (!blank_from_curses_) output_->clear_screen();
    blank_from_curses_ = false;
    message_.cleared();
  }
  // The rows under a bar that stays as drawn keep their changes for the
  // paint after it goes: drawn now, they would only have the bar drawn over
  // them again.
  const int first_under_bar = kTextRows + 1 - (message_.as_drawn() ? message_.rows_over() : 0);
  for (int row = 1; row < first_under_bar; ++row) {
    const ColumnSpan columns = painted_valid_ ? unpainted_.row(row) : ColumnSpan{};
    for (int col = columns.first; col <= columns.last; ++col) {
      const int i = cell_index(row, col);
      if (painted_valid_ && painted_[i] == wanted_[i] && !worth_writing_again(row, col, columns.last)) continue;
      output_->put(row, col, wanted_[i]);
      painted_[i] = wanted_[i];
    }
  }
  unpainted_.forget();
  for (int row = first_under_bar; row <= kTextRows; ++row) {
    unpainted_.mark(row, 1);
    unpainted_.mark(row, kTextCols);
  }
  painted_valid_ = true;
  showing_too_small_ = false;
  paint_message();
  place_cursor();
}

// A few unchanged cells between two changes on a row are written again
// when their characters cost less than a move over them, as between the
// words of a line of text.
bool TerminalDevice::worth_writing_again(int row, int col, int last) const {
  const Glyph& here = wanted_[cell_index(row, col)];
  if (!output_->continues(row, col, here)) return false;
  int bytes = 0;
  for (int next = col; next <= last; ++next) {
    const Glyph& cell = wanted_[cell_index(row, next)];
    if (painted_[cell_index(row, next)] != cell) return true;
    bytes += utf8_length(cell.ch);
    const bool same_attributes =
        cell.fg == here.fg && cell.bg == here.bg && cell.bold == here.bold && cell.blink == here.blink;
    if (bytes >= kShortestMove || !same_attributes) return false;
  }
  return false;
}

// The rows under a message over the screen are painted again once it goes.
void TerminalDevice::paint_message() {
  if (message_.as_drawn()) return;
  message_.paint(*output_, LINES, COLS, repertoire_.unicode);
  for (int row = kTextRows - message_.rows_over() + 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kTextCols; ++col) painted_[cell_index(row, col)] = Glyph{U'\0', 0, 0, false, false, true};
    unpainted_.mark(row, 1);
    unpainted_.mark(row, kTextCols);
  }
}

void TerminalDevice::dismiss_message() {
  if (!message_.dismiss()) return;
  paint_with_picture(nullptr);
  write_out();
}

// The cursor shows only where the operator types a line.
void TerminalDevice::place_cursor() {
  if (cursor_) output_->move(cursor_->first, std::min(cursor_->second, kTextCols));
  const bool shown = cursor_.has_value();
  if (shown != cursor_visible_) output_->show_cursor(shown);
  cursor_visible_ = shown;
}

// One write for everything a present changed. A terminal that is gone
// takes nothing more; its hang-up ends the program through the signal
// watch.
void TerminalDevice::write_out() {
  const std::string& bytes = output_->bytes();
  write_all(out_fd_, std::as_bytes(std::span(bytes)), [this] { signals_.wait(out_fd_, POLLOUT); });
  output_->clear_bytes();
}

// The resize signal is read from the signal watch, so curses learns of the
// new size only here. Curses' own update after the resize goes out first,
// so that it has nothing left to draw over the screen painted after it.
void TerminalDevice::resize() {
  if (terminal_ == nullptr) return;
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  refresh();
  output_->set_size(LINES, COLS);
  painted_valid_ = false;
  showing_too_small_ = false;
  paint_with_picture(nullptr);
  write_out();
}

void TerminalDevice::present(const Screen& screen) {
  if (terminal_ == nullptr) return;
  render(screen);
  paint_with_picture(&screen);
  ring_bells(screen);
  write_out();
}

void TerminalDevice::show_pictures(const PictureSetup& setup) {
  keys_->read_first(setup.typed);
  if (setup.answers_late) keys_->expect_answers();
  picture_.reset();
  if (setup.protocol == PictureProtocol::kBraille) return;
  try {
    picture_.emplace(setup, load_console_font(8));
  } catch (const Error&) {
    // Without the font for its text the page stays in braille.
  }
  painted_valid_ = false;
}

// The cells are painted between the picture's two steps; `screen` is the
// model being presented, none when only the cells are painted again.
void TerminalDevice::paint_with_picture(const Screen* screen) {
  if (!picture_) {
    paint();
    return;
  }
  if (screen != nullptr && picture_->before_paint(*screen)) painted_valid_ = false;
  // A message line over the screen's last rows keeps the picture off them;
  // when it goes, the braille painted in its place is covered again.
  const int rows_over = message_.rows_over();
  const bool repainted = !painted_valid_;
  paint();
  output_->pass_through(picture_->after_paint(repainted || message_.rows_over() != rows_over, fits(),
                                              kTextRows - message_.rows_over()));
}

std::optional<Key> TerminalDevice::read_key() {
  if (terminal_ == nullptr) return std::nullopt;
  const std::optional<Key> key = keys_->poll();
  if (key) dismiss_message();
  return key;
}

std::optional<Key> TerminalDevice::poll_key() { return read_key(); }

Key TerminalDevice::wait_key(const Screen& screen) {
  if (terminal_ == nullptr) throw std::logic_error("key wait on a restored terminal");
  present(screen);
  for (;;) {
    if (const auto key = read_key()) return *key;
    check_key_events(signals_.wait(in_fd_, POLLIN));
  }
}

// A hang-up, or input that is ready but holds nothing (its end), means no
// key can come: end as on a hang-up rather than wait on a descriptor that
// is always ready.
void TerminalDevice::check_key_events(short revents) const {
  if (revents == 0) return;
  int pending = 0;
  if ((revents & POLLIN) == 0 || ioctl(in_fd_, FIONREAD, &pending) != 0 || pending == 0) {
    throw Terminated(SIGHUP);
  }
}

}  // namespace pelm
