// The entry of the loadable window display. The program loads this module
// only when it is asked for a window, so a run in a terminal never maps
// SDL2 and the many libraries under it.
#include <exception>
#include <memory>
#include <string>

#include "picture/screen_renderer.h"
#include "window/sdl/window_device.h"
#include "window/display.h"
#include "window/module.h"

extern "C" pelm::ConsoleDevice* pelm_make_window_device(pelm::SignalWatch* signals, std::string* why) {
  try {
    return std::make_unique<pelm::WindowDevice>(*signals, pelm::load_console_fonts()).release();
  } catch (const std::exception& e) {
    *why = e.what();
    return nullptr;
  }
}
