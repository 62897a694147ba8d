#pragma once

#include <SDL_audio.h>

#include <chrono>
#include <optional>

namespace pelm {

// The window's beep: a short square-wave tone, as the PC's speaker gave,
// through SDL's audio. The sound device is opened for the tones and closed
// once they have played, so that no audio thread runs while the program
// waits. Needs SDL initialised.
class Tone {
 public:
  using Clock = std::chrono::steady_clock;

  Tone() = default;
  ~Tone();
  Tone(const Tone&) = delete;
  Tone& operator=(const Tone&) = delete;

  // Plays `count` tones one after another; false when there is no sound
  // device to play them on.
  bool play(int count, Clock::time_point now);
  // Closes the device once its tones are out.
  void settle(Clock::time_point now);
  // When settle() next has something to do.
  std::optional<Clock::time_point> deadline() const;

 private:
  bool open();
  void close();

  bool no_audio_ = false;  // no sound device here: the window flashes instead
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  Clock::time_point close_at_{};
};

}  // namespace pelm
