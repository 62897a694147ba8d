#include "platform/window_display.h"

#include <cstdlib>

#ifdef PELM_HAVE_SDL2
#include "platform/screen_renderer.h"
#include "platform/window/window_device.h"
#endif

namespace pelm {
namespace {

[[maybe_unused]] bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool window_display_built() {
#ifdef PELM_HAVE_SDL2
  return true;
#else
  return false;
#endif
}

std::unique_ptr<ConsoleDevice> make_window_device([[maybe_unused]] SignalWatch& signals) {
#ifdef PELM_HAVE_SDL2
  // Without a desktop SDL would try the console's graphics device itself;
  // a video driver named in SDL_VIDEODRIVER is the operator's own choice.
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    throw WindowUnavailable("no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)");
  }
  return std::make_unique<WindowDevice>(signals, load_console_fonts());
#else
  throw WindowUnavailable("built without the window display (SDL2); use --display terminal");
#endif
}

}  // namespace pelm
