#pragma once

#include <chrono>
#include <optional>

#include "screen/screen.h"

namespace pelm {

// A key as the program sees it: a byte for the ordinary keys (13 Enter,
// 8 Backspace, 27 Escape, printable ASCII), a value from 256 up for keys that
// have no byte (arrows, function keys).
using Key = int;
inline constexpr Key kKeyEnter = 13;
inline constexpr Key kKeyBackspace = 8;
inline constexpr Key kKeyDelete = 127;
// F12 saves a picture of the screen; every device sends it as this key,
// above the range of the terminal's own key codes.
inline constexpr Key kKeyF12 = 0x1000C;

// Where the screen model is shown and keys come from: a real terminal, or a
// script in tests.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // Shows the model as it is now; rings the bell for beeps not yet rung.
  virtual void present(const Screen& screen) = 0;
  // A key if one is waiting; never blocks.
  virtual std::optional<Key> poll_key() = 0;
  // Blocks until a key arrives, without using the CPU meanwhile.
  virtual Key wait_key(const Screen& screen) = 0;
  // Whether it shows the screen's message line.
  virtual bool shows_messages() const { return true; }

  // A loop that waits on the keys and the sensor line at once polls the
  // keys' descriptor with the line's. A device whose keys have none (the
  // window: they come through its event queue) waits itself instead.
  virtual bool waits_for_input() const { return false; }
  // Only where waits_for_input(): shows `screen`, then waits, without using
  // the CPU, until a key may be waiting, `descriptor` (when not negative)
  // is readable, or `deadline` has come (none: no deadline).
  virtual void wait_input(const Screen& screen, std::optional<std::chrono::steady_clock::time_point> deadline,
                          int descriptor) {
    (void)screen, (void)deadline, (void)descriptor;
  }
};

}  // namespace pelm
