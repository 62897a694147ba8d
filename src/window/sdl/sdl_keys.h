#pragma once

#include <SDL_keyboard.h>

#include <optional>

#include "screen/console_device.h"

namespace pelm {

// The program's key for a key pressed in the window that types no text:
// Enter (either one), Backspace, Escape, Tab and F12. Keys that type text
// come as text input instead (see keys_from_text); other keys are none.
std::optional<Key> key_from_keydown(SDL_Keycode key, Uint16 modifiers);

// Ctrl-C in the window ends the program, as it does in a terminal.
bool is_interrupt(SDL_Keycode key, Uint16 modifiers);

}  // namespace pelm
