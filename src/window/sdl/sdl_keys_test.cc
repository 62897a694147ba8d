// Built in every configuration; without SDL2 the window's keys are skipped.
#include <gtest/gtest.h>

#ifdef PELM_HAVE_SDL2
#include "window/sdl/sdl_keys.h"

namespace pelm {
namespace {

// Shift, Num Lock and Caps Lock must not change the answer, while Ctrl or Alt turns even a listed
// key into none. Keys that type text give none too, or they would arrive twice.
TEST(SdlKeys, KeysThatTypeNoText) {
  struct Case {
    SDL_Keycode key;
    Uint16 modifiers;
    std::optional<Key> expected;
  };
  const Case cases[] = {
      {SDLK_RETURN, KMOD_NONE, kKeyEnter},
      {SDLK_KP_ENTER, KMOD_NUM, kKeyEnter},
      {SDLK_RETURN, KMOD_LSHIFT, kKeyEnter},
      {SDLK_BACKSPACE, KMOD_NONE, kKeyBackspace},
      {SDLK_ESCAPE, KMOD_NONE, 27},
      {SDLK_TAB, KMOD_NONE, 9},
      {SDLK_F12, KMOD_NONE, kKeyF12},
      {SDLK_F12, KMOD_CAPS, kKeyF12},
      {SDLK_F11, KMOD_NONE, std::nullopt},
      {SDLK_a, KMOD_NONE, std::nullopt},  // comes as text
      {SDLK_6, KMOD_NONE, std::nullopt},
      {SDLK_RETURN, KMOD_LALT, std::nullopt},  // Alt-Enter is the desktop's
      {SDLK_F12, KMOD_RCTRL, std::nullopt},
      {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_from_keydown(c.key, c.modifiers), c.expected) << SDL_GetKeyName(c.key) << " " << c.modifiers;
  }
}

// Either Ctrl key counts and Caps Lock is ignored, but Alt held as well cancels the interrupt:
// is_interrupt() wants KMOD_CTRL present and both KMOD_ALT and KMOD_GUI absent.
TEST(SdlKeys, CtrlCIsTheInterrupt) {
  EXPECT_TRUE(is_interrupt(SDLK_c, KMOD_LCTRL));
  EXPECT_TRUE(is_interrupt(SDLK_c, KMOD_RCTRL | KMOD_CAPS));
  EXPECT_FALSE(is_interrupt(SDLK_c, KMOD_NONE));
  EXPECT_FALSE(is_interrupt(SDLK_c, KMOD_LCTRL | KMOD_LALT));
  EXPECT_FALSE(is_interrupt(SDLK_d, KMOD_LCTRL));
}

}  // namespace
}  // namespace pelm

#else

// Reports a skipped test, so that a build without SDL2 shows the gap in its results.
TEST(SdlKeys, NotBuilt) { GTEST_SKIP() << "built without SDL2: no window display"; }

#endif
