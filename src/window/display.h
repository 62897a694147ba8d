#pragma once

#include <memory>
#include <stdexcept>

#include "screen/console_device.h"
#include "system/signal_watch.h"

namespace pelm {

// There is no window to be had: this build has no window display, or there
// is no desktop to open it on. main says why and exits with
// kNoWindowStatus.
struct WindowUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr int kNoWindowStatus = 2;

// Whether this build has the window display (SDL2 was found).
bool window_display_built();

// The desktop window as the console device: the screen as the colour
// display showed it, scaled to the window, and keys typed into it. Ending
// signals still reach the program through `signals`. Raises
// WindowUnavailable, saying why, when the window cannot be opened.
std::unique_ptr<ConsoleDevice> make_window_device(SignalWatch& signals);

}  // namespace pelm
