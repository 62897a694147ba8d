// Built in every configuration; without SDL2 there is no tone.
#include <gtest/gtest.h>

#ifdef PELM_HAVE_SDL2
#include <SDL.h>

#include "window/sdl/tone.h"

namespace pelm {
namespace {

// SDL's own silent driver plays the tones; a driver that does not exist
// stands for a machine without sound.
class ToneTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
  static void use_driver(const char* name) { SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name, SDL_HINT_OVERRIDE); }
};

TEST_F(ToneTest, PlaysThenClosesTheDeviceOnceTheTonesAreOut) {
  use_driver("dummy");
  Tone tone;
  const auto start = Tone::Clock::now();
  EXPECT_FALSE(tone.deadline().has_value());  // nothing open while idle
  ASSERT_TRUE(tone.play(2, start));
  ASSERT_TRUE(tone.deadline().has_value());
  EXPECT_GT(*tone.deadline(), start + std::chrono::milliseconds(200));  // two tones and their gaps
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), static_cast<Uint32>(SDL_INIT_AUDIO));

  tone.settle(start);  // too early: the tones are still playing
  EXPECT_TRUE(tone.deadline().has_value());
  // Once the tones are out the device closes and SDL's audio stops with it.
  for (auto now = *tone.deadline(); tone.deadline(); now += std::chrono::milliseconds(50)) {
    SDL_Delay(50);
    tone.settle(std::max(now, Tone::Clock::now()));
    ASSERT_LT(now, start + std::chrono::seconds(10)) << "the device never closed";
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U);
  EXPECT_TRUE(tone.play(1, Tone::Clock::now()));  // and opens again for the next beep
}

TEST_F(ToneTest, NoSoundDeviceMeansNoTone) {
  use_driver("no-such-driver");
  Tone tone;
  EXPECT_FALSE(tone.play(1, Tone::Clock::now()));
  EXPECT_FALSE(tone.deadline().has_value());
  use_driver("dummy");  // a machine without sound does not grow one
  EXPECT_FALSE(tone.play(1, Tone::Clock::now()));
  EXPECT_TRUE(tone.play(0, Tone::Clock::now()));  // nothing to play is no failure
}

}  // namespace
}  // namespace pelm

#else

TEST(Tone, NotBuilt) { GTEST_SKIP() << "built without SDL2: no window display"; }

#endif
