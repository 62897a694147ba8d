#include "window/display.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "window/module.h"

namespace pelm {
namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Where the module may be: beside the program (the build folder), then
// where it is installed. Both are fixed by the program itself, never by
// the environment, so no outside setting can choose the code it loads.
std::vector<std::filesystem::path> module_places() {
  std::vector<std::filesystem::path> places;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) places.push_back(self.parent_path() / kWindowModuleName);
#ifdef PELM_WINDOW_MODULE_DIR
  places.push_back(std::filesystem::path(PELM_WINDOW_MODULE_DIR) / kWindowModuleName);
#endif
  return places;
}

using Factory = decltype(&pelm_make_window_device);

// The module stays loaded until the program ends: the device's code lives
// in it.
Factory load_factory() {
  std::string tried;
  for (const std::filesystem::path& place : module_places()) {
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      tried += std::string(tried.empty() ? "" : "; ") + ::dlerror();
      continue;
    }
    if (void* entry = ::dlsym(module, kWindowModuleEntry)) return reinterpret_cast<Factory>(entry);
    tried += "; " + place.string() + " has no window display";
  }
  throw WindowUnavailable("the window display cannot be loaded (" + tried +
                          "): install the package pelm-window, or use --display terminal");
}

}  // namespace

bool window_display_built() {
#ifdef PELM_HAVE_SDL2
  return true;
#else
  return false;
#endif
}

std::unique_ptr<ConsoleDevice> make_window_device(SignalWatch& signals) {
  if (!window_display_built()) {
    throw WindowUnavailable("built without the window display (SDL2); use --display terminal");
  }
  // Without a desktop SDL would try the console's graphics device itself;
  // a video driver named in SDL_VIDEODRIVER is the operator's own choice.
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    throw WindowUnavailable("no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)");
  }
  const Factory factory = load_factory();
  std::string why;
  std::unique_ptr<ConsoleDevice> device(factory(&signals, &why));
  if (!device) throw WindowUnavailable(why);
  return device;
}

}  // namespace pelm
