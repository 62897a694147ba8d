#include "window/sdl/sdl_keys.h"

namespace pelm {
namespace {

constexpr Key kKeyEscape = 27;
constexpr Key kKeyTab = 9;

}  // namespace

std::optional<Key> key_from_keydown(SDL_Keycode key, Uint16 modifiers) {
  // With Ctrl or Alt held a key is a command of the desktop's, not typing.
  if ((modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return std::nullopt;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kKeyEnter;
    case SDLK_BACKSPACE:
      return kKeyBackspace;
    case SDLK_ESCAPE:
      return kKeyEscape;
    case SDLK_TAB:
      return kKeyTab;
    case SDLK_F12:
      return kKeyF12;
    default:
      return std::nullopt;
  }
}

bool is_interrupt(SDL_Keycode key, Uint16 modifiers) {
  return key == SDLK_c && (modifiers & KMOD_CTRL) != 0 && (modifiers & (KMOD_ALT | KMOD_GUI)) == 0;
}

}  // namespace pelm
