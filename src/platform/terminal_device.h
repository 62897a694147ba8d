#pragma once

#include <array>
#include <cstdio>
#include <optional>

#include <termios.h>

#include "platform/console_device.h"
#include "platform/signal_watch.h"
#include "platform/terminal_output.h"
#include "platform/terminal_palette.h"

struct screen;  // a curses terminal

namespace pelm {

class ExitCleanup;

// The screen model on a real terminal through curses, and keys from it.
// The 80 x 25 screen sits at the top left; a smaller terminal shows only a
// note until it grows. Keys are read as they come (no line editing, no
// echo); Ctrl-C still raises SIGINT, which `signals` turns into Terminated.
//
// Curses sets the terminal up, reads the keys and gives the terminal back;
// the screen itself is drawn here, from what changed in the model, and each
// present goes out in a single write. Curses never draws after the start,
// so nothing but this device may write to the terminal meanwhile.
//
// Construct it after the SignalWatch, so that resizes and Ctrl-C never reach
// curses' own handlers, and destroy it (or call restore) before the program
// prints anything to the terminal. Where `cleanup` is given, the terminal's
// modes as found and the bytes that reset it are registered there while
// curses holds the terminal.
class TerminalDevice : public ConsoleDevice {
 public:
  // The terminal to drive: the program's own, or another one (a
  // pseudo-terminal in tests and benchmarks), of the type named or that
  // of TERM.
  struct Streams {
    std::FILE* in = stdin;
    std::FILE* out = stdout;
    const char* type = nullptr;
  };

  explicit TerminalDevice(SignalWatch& signals, ExitCleanup* cleanup = nullptr)
      : TerminalDevice(signals, Streams{}, cleanup) {}
  TerminalDevice(SignalWatch& signals, Streams streams, ExitCleanup* cleanup = nullptr);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> poll_key() override;
  Key wait_key(const Screen& screen) override;

  // Gives the terminal back as it was found: modes, cursor, colours, the
  // normal screen. Safe to call more than once; the device is unusable after.
  void restore();

 private:
  using Page = std::array<Glyph, kTextRows * kTextCols>;

  void start_colors();
  TerminalCodes terminal_codes() const;
  Glyph glyph(char32_t ch, int fg, int bg, bool blink) const;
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
  void register_for_emergency(const termios* found);

  SignalWatch& signals_;
  int in_fd_ = -1;
  int out_fd_ = -1;
  ExitCleanup* cleanup_;
  int reset_fd_ = -1;
  struct screen* terminal_ = nullptr;
  ColorMode color_mode_ = ColorMode::kNone;
  std::array<TerminalColor, 16> colors_{};  // by screen colour
  std::optional<TerminalOutput> output_;
  Page wanted_{};   // the last model presented
  Page painted_{};  // what the terminal shows of it
  ChangedCells unpainted_;  // cells of wanted_ that may differ from painted_
  bool painted_valid_ = false;
  bool showing_too_small_ = false;
  // The model rendered last, to tell a new one (or the other page) from
  // the one whose changes are marked.
  const Screen* rendered_screen_ = nullptr;
  ScreenMode rendered_mode_ = ScreenMode::kText;
  std::optional<std::pair<int, int>> cursor_;  // (row, column) to show it at
  bool cursor_visible_ = false;
  unsigned long beeps_rung_ = 0;
};

}  // namespace pelm
