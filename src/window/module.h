#pragma once

#include <string>

#include "screen/console_device.h"
#include "system/signal_watch.h"

// What the loadable window display exports: the device, or null with the
// reason in `why`. A C name, so the program finds it with dlsym.
extern "C" pelm::ConsoleDevice* pelm_make_window_device(pelm::SignalWatch* signals, std::string* why);

namespace pelm {

inline constexpr const char* kWindowModuleName = "pelm-window.so";
inline constexpr const char* kWindowModuleEntry = "pelm_make_window_device";

}  // namespace pelm
