#include "platform/terminal_device.h"

#include <algorithm>

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/error.h"
#include "platform/bitmap_font.h"
#include "platform/braille.h"
#include "platform/exit_cleanup.h"
#include "platform/terminal_check.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_setup.h"
#include "platform/text_wrap.h"

namespace pelm {
namespace {

constexpr int kEscapeDelayMs = 25;
constexpr Key kKeyEscape = 27;
// The graphics page has two colours: its pixels and its text show light on
// black whatever the text colours in force.
constexpr int kGraphicsInk = 15;
constexpr int kGraphicsPaper = 0;

// Rounded up: curses scales back down by truncation, so 0x55 stays 0x55.
short to_curses_scale(std::uint8_t level) { return static_cast<short>((level * 1000 + 254) / 255); }

int cell_index(int row, int col) { return (row - 1) * kTextCols + (col - 1); }

// The terminal's own line drawing character of that letter; curses puts in
// an ASCII stand-in where the terminal has none. A terminal without a solid
// block (the VT100 set has none) gets its checkerboard, which still fills
// the cell in the block's colour.
chtype line_drawing(char letter) {
  const chtype drawn = NCURSES_ACS(static_cast<unsigned char>(letter));
  if (letter == '0' && (drawn & A_ALTCHARSET) == 0) return NCURSES_ACS('a');
  return drawn;
}

// What endwin would send, read from the terminal's description while curses
// holds it: attributes and colours back to normal, the cursor shown, the
// keypad and the normal screen back. Padding marks are dropped, as these
// bytes go out with a plain write.
std::string reset_sequence() {
  std::string bytes;
  for (const char* name : {"sgr0", "op", "oc", "cnorm", "rmkx", "rmcup"}) {
    const char* cap = tigetstr(name);
    if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) continue;
    for (std::string_view rest(cap); !rest.empty();) {
      const std::size_t pad = rest.find("$<");
      bytes.append(rest.substr(0, pad));
      if (pad == std::string_view::npos) break;
      const std::size_t close = rest.find('>', pad);
      rest.remove_prefix(close == std::string_view::npos ? rest.size() : close + 1);
    }
  }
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

TerminalDevice::TerminalDevice(SignalWatch& signals, ExitCleanup* cleanup, const std::array<char, 16>& block_shades)
    : signals_(signals), cleanup_(cleanup) {
  repertoire_.unicode = use_locale_characters();
  repertoire_.block_shades = block_shades;
  const std::optional<std::string> type = type_to_drive(signals_);
  termios found{};
  const bool have_modes = tcgetattr(fileno(stdout), &found) == 0;
  if (type) terminal_ = newterm(type->c_str(), stdout, stdin);
  if (terminal_ == nullptr) terminal_ = newterm(nullptr, stdout, stdin);
  if (terminal_ == nullptr) {
    const char* term = std::getenv("TERM");
    throw std::runtime_error(terminal_refusal().value_or("cannot drive this terminal (TERM=" +
                                                         std::string(term ? term : "") + ")"));
  }
  set_term(terminal_);
  cbreak();  // keys one by one, but Ctrl-C still interrupts
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  curs_set(0);
  leaveok(stdscr, TRUE);
  start_colors();
  repertoire_.colors = color_mode_ != ColorMode::kNone;
  wanted_.fill(glyph({U' ', false}, 7, 0, false));
  signals_.on_resize([this] { resize(); });
  register_for_emergency(have_modes ? &found : nullptr);
}

void TerminalDevice::register_for_emergency(const termios* found) {
  if (cleanup_ == nullptr || found == nullptr) return;
  reset_fd_ = open_non_blocking(fileno(stdout));
  cleanup_->keep_terminal(fileno(stdout), *found, reset_sequence(), reset_fd_);
}

TerminalDevice::~TerminalDevice() {
  signals_.on_resize({});
  restore();
}

void TerminalDevice::restore() {
  if (terminal_ == nullptr) return;
  if (picture_) {
    Screen text;  // a text page takes the picture down
    write_straight(picture_->before_paint(text));
    write_straight(picture_->after_paint(false, true));
  }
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
  pairs_.fill(-1);
  if (color_mode_ == ColorMode::kNone) return;
  for (int screen_color = 0; screen_color < 16; ++screen_color) {
    colors_[screen_color] = terminal_color(color_mode_, screen_color);
    if (color_mode_ != ColorMode::kRedefined) continue;
    const Rgb rgb = kVgaPalette[screen_color];
    init_color(colors_[screen_color].number, to_curses_scale(rgb.r), to_curses_scale(rgb.g), to_curses_scale(rgb.b));
  }
}

// Pairs are made as colour combinations first appear; a terminal that runs
// out of pairs shows the rest in its default colours.
short TerminalDevice::pair_for(int fg, int bg) {
  short& pair = pairs_[fg * 8 + bg];
  if (pair >= 0) return pair;
  if (next_pair_ >= COLOR_PAIRS) return 0;
  init_pair(next_pair_, colors_[fg].number, colors_[bg].number);
  pair = next_pair_++;
  return pair;
}

TerminalDevice::Glyph TerminalDevice::glyph(TerminalChar ch, int fg, int bg, bool blink) {
  if (color_mode_ == ColorMode::kNone) return {ch.ch, ch.acs, 0, false, blink};
  fg &= 15;  // the model keeps them in range; the tables must never be overrun
  bg &= 7;
  return {ch.ch, ch.acs, pair_for(fg, bg), colors_[fg].bold, blink};
}

void TerminalDevice::render(const Screen& screen) {
  take_message(screen);
  cursor_.reset();
  if (screen.cursor_shown) cursor_.emplace(screen.cursor_row, screen.cursor_col);
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kTextCols; ++col) {
      Glyph& out = wanted_[cell_index(row, col)];
      if (screen.mode == ScreenMode::kText) {
        const Cell& cell = screen.text.at(row, col);
        out = glyph(text_glyph(repertoire_, cell.ch, cell.fg), cell.fg, cell.bg, cell.blink);
        continue;
      }
      const std::uint8_t text = screen.overlay.at(row, col).ch;
      const TerminalChar ch = text == Screen::kNoText ? picture_glyph(repertoire_, braille_cell(screen.bitmap, row, col))
                                                      : text_glyph(repertoire_, text, kGraphicsInk);
      out = glyph(ch, kGraphicsInk, kGraphicsPaper, false);
    }
  }
}

void TerminalDevice::ring_bells(const Screen& screen) {
  if (screen.beeps < beeps_rung_) beeps_rung_ = screen.beeps;  // a different model
  for (; beeps_rung_ < screen.beeps; ++beeps_rung_) beep();
}

bool TerminalDevice::fits() const { return getmaxy(stdscr) >= kTextRows && getmaxx(stdscr) >= kTextCols; }

void TerminalDevice::draw(int row, int col, const Glyph& g) {
  attr_t attrs = A_NORMAL;
  if (g.bold) attrs |= A_BOLD;
  if (g.blink) attrs |= A_BLINK;
  if (g.acs) {
    mvwaddch(stdscr, row - 1, col - 1, line_drawing(static_cast<char>(g.ch)) | attrs | COLOR_PAIR(g.pair));
    return;
  }
  const wchar_t text[2] = {static_cast<wchar_t>(g.ch), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attrs, g.pair, nullptr);
  // The bottom right cell reports an error because the cursor cannot move
  // past it; the character is drawn all the same.
  mvwadd_wch(stdscr, row - 1, col - 1, &cell);
}

void TerminalDevice::paint_too_small() {
  const std::string note = "terminal too small: " + std::to_string(getmaxx(stdscr)) + "x" +
                           std::to_string(getmaxy(stdscr)) + " here, " + std::to_string(kTextCols) + "x" +
                           std::to_string(kTextRows) + " needed";
  if (showing_too_small_ && note == too_small_note_) return;
  too_small_note_ = note;
  erase();
  int row = 0;
  for (const std::string& line : wrap_words(note, getmaxx(stdscr))) {
    if (row < getmaxy(stdscr)) mvaddstr(row++, 0, line.c_str());
  }
  refresh();
  showing_too_small_ = true;
  painted_valid_ = false;
}

// Only the cells that changed since the last paint go out, so that a frame
// painted cell by cell costs a few bytes per cell.
void TerminalDevice::paint() {
  if (!fits()) {
    paint_too_small();
    return;
  }
  if (!painted_valid_) {
    clear();
    message_rows_below_ = -1;  // the message line is gone with the rest
  }
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kTextCols; ++col) {
      const int i = cell_index(row, col);
      if (painted_valid_ && painted_[i] == wanted_[i]) continue;
      draw(row, col, wanted_[i]);
      painted_[i] = wanted_[i];
    }
  }
  painted_valid_ = true;
  showing_too_small_ = false;
  paint_message();
  place_cursor();
  refresh();
}

// The cursor shows only where the operator types a line.
void TerminalDevice::place_cursor() {
  if (cursor_) move(cursor_->first - 1, std::min(cursor_->second, kTextCols) - 1);
  const bool shown = cursor_.has_value();
  if (shown != cursor_visible_) {
    curs_set(shown ? 1 : 0);
    leaveok(stdscr, shown ? FALSE : TRUE);
  }
  cursor_visible_ = shown;
}

// The resize signal is read from the signal watch, so curses learns of the
// new size only here.
void TerminalDevice::resize() {
  if (terminal_ == nullptr) return;
  winsize size{};
  if (ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  painted_valid_ = false;
  showing_too_small_ = false;
  paint_with_picture(nullptr);
}

void TerminalDevice::present(const Screen& screen) {
  if (terminal_ == nullptr) return;
  render(screen);
  paint_with_picture(&screen);
  ring_bells(screen);
}

void TerminalDevice::show_pictures(const PictureSetup& setup) {
  late_answers_ = LateAnswers(setup.answers_late);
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
  if (screen != nullptr) {
    const std::string blank = picture_->before_paint(*screen);
    if (!blank.empty()) {
      write_straight(blank);
      painted_valid_ = false;
    }
  }
  // A message line over the screen's last rows keeps the picture off them;
  // when it goes, the braille painted in its place is covered again.
  const int rows_over = message_rows_over_;
  const bool repainted = !painted_valid_;
  paint();
  write_straight(picture_->after_paint(repainted || message_rows_over_ != rows_over, fits(),
                                       kTextRows - message_rows_over_));
}

// Past curses, which has sent all it had: the picture's bytes mean nothing
// to it, and they leave the cursor and its idea of the cells as they were.
void TerminalDevice::write_straight(std::string_view bytes) {
  if (bytes.empty()) return;
  std::fflush(stdout);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

std::optional<Key> TerminalDevice::curses_key() {
  if (!held_keys_.empty()) {
    const Key key = held_keys_.front();
    held_keys_.pop_front();
    return key;
  }
  for (;;) {
    wint_t code = 0;
    const int status = wget_wch(stdscr, &code);
    if (status == ERR) return std::nullopt;
    // A KEY_RESIZE is only curses queueing news of a resizeterm() that the
    // signal watch already had done: resizing again would queue another.
    if (const auto key = key_from_curses(status == KEY_CODE_YES, code)) return key;
  }
}

// After an Escape while the terminal's answers may still come: takes what
// came with it, and a moment more while that is the beginning of answers.
// True when it was answers, now dropped; otherwise the keys after the
// Escape wait in held_keys_.
bool TerminalDevice::drop_late_answers() {
  constexpr std::chrono::milliseconds kRestOfAnAnswer{100};
  constexpr std::size_t kLongestAnswers = 256;
  std::string bytes = "\033";
  std::vector<Key> keys;
  for (;;) {
    const LateAnswers::Verdict verdict = late_answers_.classify(bytes);
    if (verdict == LateAnswers::Verdict::kAnswers) return true;
    if (verdict == LateAnswers::Verdict::kKeys || bytes.size() > kLongestAnswers) break;
    std::optional<Key> key = curses_key();
    if (!key && (signals_.wait(STDIN_FILENO, POLLIN, kRestOfAnAnswer) & POLLIN) != 0) key = curses_key();
    if (!key) break;
    keys.push_back(*key);
    bytes += *key >= 0 && *key < 128 ? static_cast<char>(*key) : '\xFF';  // no answer holds it
  }
  held_keys_.insert(held_keys_.begin(), keys.begin(), keys.end());
  return false;
}

std::optional<Key> TerminalDevice::read_key() {
  if (terminal_ == nullptr) return std::nullopt;
  for (;;) {
    const std::optional<Key> key = curses_key();
    if (!key) return std::nullopt;
    if (*key == kKeyEscape && late_answers_.expected() && drop_late_answers()) continue;
    dismiss_message();
    return key;
  }
}

std::optional<Key> TerminalDevice::poll_key() {
  // A zero wait still takes in Ctrl-C and resizes that are waiting.
  signals_.wait(STDIN_FILENO, POLLIN, std::chrono::milliseconds(0));
  return read_key();
}

Key TerminalDevice::wait_key(const Screen& screen) {
  if (terminal_ == nullptr) throw std::logic_error("key wait on a restored terminal");
  present(screen);
  for (;;) {
    if (const auto key = read_key()) return *key;
    check_key_events(signals_.wait(STDIN_FILENO, POLLIN));
  }
}

// A hang-up, or input that is ready but holds nothing (its end), means no
// key can come: end as on a hang-up rather than wait on a descriptor that
// is always ready.
void TerminalDevice::check_key_events(short revents) const {
  if (revents == 0) return;
  int pending = 0;
  if ((revents & POLLIN) == 0 || ioctl(STDIN_FILENO, FIONREAD, &pending) != 0 || pending == 0) {
    throw Terminated(SIGHUP);
  }
}

}  // namespace pelm
