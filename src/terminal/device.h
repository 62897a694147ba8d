#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include <termios.h>

#include "screen/console_device.h"
#include "system/poll_input_wait.h"
#include "system/signal_watch.h"
#include "terminal/glyphs.h"
#include "terminal/key_input.h"
#include "terminal/message_line.h"
#include "terminal/output.h"
#include "terminal/colours.h"
#include "terminal_graphics/picture.h"

struct screen;  // a curses terminal

namespace pelm {

class ExitCleanup;

// The screen model on a real terminal through curses, and keys from it.
// The 80 x 25 screen sits at the top left; a smaller terminal shows only a
// note until it grows. Keys are read as they come (no line editing, no
// echo); Ctrl-C still raises SIGINT, which `signals` turns into Terminated.
//
// The message line goes on the rows below the screen where the terminal
// has them, else over the screen's bottom rows until the next key. Where
// the terminal has no colours, a solid block shows its colour as one of
// `block_shades`; where the locale is not UTF-8, only ASCII and the
// terminal's own line drawing characters are sent.
//
// Curses sets the terminal up and gives it back; the keys are read here
// (see KeyReader), so that nothing else the terminal sends becomes one;
// the screen itself is drawn here, from what changed in the model, and each
// present goes out in a single write. Curses never draws after the start,
// so nothing but this device may write to the terminal meanwhile.
//
// Construct it after the SignalWatch, so that resizes and Ctrl-C never reach
// curses' own handlers, and destroy it (or call restore) before the program
// prints anything to the terminal. Where `cleanup` is given, the terminal's
// modes as found and the bytes that reset it are registered there while
// curses holds the terminal.
class TerminalDevice : public ConsoleDevice, public PolledKeys {
 public:
  // By screen colour: a character of its own for each, denser for the
  // brighter colours.
  static constexpr std::array<char, 16> kPlainShades = {' ', '.', ':', '-', '=', '+', '*', 'o',
                                                        'x', 'O', '#', '%', '&', '@', '8', 'M'};

  // The terminal to drive: the program's own, or another one (a
  // pseudo-terminal in tests and benchmarks), of the type named or, for
  // the program's own, the one it says it is.
  struct Streams {
    std::FILE* in = stdin;
    std::FILE* out = stdout;
    const char* type = nullptr;
  };

  explicit TerminalDevice(SignalWatch& signals, ExitCleanup* cleanup = nullptr,
                          const std::array<char, 16>& block_shades = kPlainShades)
      : TerminalDevice(signals, Streams{}, cleanup, block_shades) {}
  TerminalDevice(SignalWatch& signals, Streams streams, ExitCleanup* cleanup = nullptr,
                 const std::array<char, 16>& block_shades = kPlainShades);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> poll_key() override;
  Key wait_key(const Screen& screen) override;

  // For a wait on the keys beside other input: the descriptor keys come
  // from, and a look at what a poll reported for it, which raises
  // Terminated(SIGHUP) when no key can come any more, as wait_key does.
  int key_descriptor() const override { return in_fd_; }
  void check_key_events(short revents) const override;

  // Gives the terminal back as it was found: modes, cursor, colours, the
  // normal screen. Safe to call more than once; the device is unusable after.
  void restore();

  // Shows the graphics page as a picture in `setup`'s protocol from now on
  // (see ask_picture_setup), braille where the protocol is braille or the
  // fonts to draw its text are missing. The keys typed while the terminal
  // was asked come first; call it before keys are read.
  void show_pictures(const PictureSetup& setup);

 private:
  using Page = std::array<Glyph, kTextRows * kTextCols>;

  void start_colors();
  TerminalCodes terminal_codes() const;
  Glyph glyph(TerminalChar ch, int fg, int bg, bool blink) const;
  void render(const Screen& screen);
  void render_row(const Screen& screen, int row, ColumnSpan columns);
  void ring_bells(const Screen& screen);
  bool fits() const;
  void paint();
  void paint_too_small();
  bool worth_writing_again(int row, int col, int last) const;
  void place_cursor();
  void write_out();
  void resize();
  std::optional<Key> read_key();
  void paint_message();
  void dismiss_message();
  void register_for_emergency(const termios* found);
  void paint_with_picture(const Screen* screen);

  SignalWatch& signals_;
  int in_fd_ = -1;
  int out_fd_ = -1;
  ExitCleanup* cleanup_;
  int reset_fd_ = -1;
  struct screen* terminal_ = nullptr;
  GlyphRepertoire repertoire_;
  char block_letter_ = '0';  // of the terminal's line drawing set, for a solid block
  ColorMode color_mode_ = ColorMode::kNone;
  std::array<TerminalColor, 16> colors_{};  // by screen colour
  std::optional<TerminalOutput> output_;
  Page wanted_{};   // the last model presented
  Page painted_{};  // what the terminal shows of it
  ChangedCells unpainted_;  // cells of wanted_ that may differ from painted_
  bool painted_valid_ = false;
  bool blank_from_curses_ = false;  // nothing drawn since curses cleared the terminal
  bool showing_too_small_ = false;
  std::string too_small_note_;
  MessageLine message_;
  // The model rendered last, to tell a new one (or the other page) from
  // the one whose changes are marked.
  const Screen* rendered_screen_ = nullptr;
  ScreenMode rendered_mode_ = ScreenMode::kText;
  std::optional<std::pair<int, int>> cursor_;  // (row, column) to show it at
  bool cursor_visible_ = false;
  unsigned long beeps_rung_ = 0;
  std::optional<TerminalPicture> picture_;  // none: braille
  std::optional<KeyInput> keys_;
};

}  // namespace pelm
