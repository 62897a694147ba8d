#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "screen/console_device.h"
#include "picture/image.h"
#include "picture/screen_renderer.h"
#include "system/signal_watch.h"
#include "window/sdl/signal_relay.h"
#include "window/sdl/tone.h"

namespace pelm {

// The screen model in a desktop window through SDL2, as the colour display
// showed it: the picture of render_window_frame() in a texture, scaled by
// whole factors to the window and centred, black around. Blinking text
// blinks while the program waits; a beep is a short tone, or a flash of
// the window where there is no sound. Closing the window, or Ctrl-C in
// it, ends the program as Ctrl-C in its terminal does (Terminated with
// SIGINT).
//
// SDL runs in the thread that makes the device, and only there.
class WindowDevice : public ConsoleDevice {
 public:
  // Opens the window; raises WindowUnavailable when SDL cannot.
  WindowDevice(SignalWatch& signals, Fonts fonts);
  ~WindowDevice() override;
  WindowDevice(const WindowDevice&) = delete;
  WindowDevice& operator=(const WindowDevice&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> poll_key() override;
  Key wait_key(const Screen& screen) override;
  // Its keys come through SDL's event queue, which no poll() can watch: a
  // loop on the sensor line waits here, the line watched by the relay.
  bool waits_for_input() const override { return true; }
  void wait_input(const Screen& screen, std::optional<std::chrono::steady_clock::time_point> deadline,
                  int descriptor) override;

 private:
  using Clock = std::chrono::steady_clock;

  // SDL's video from SDL_Init to SDL_Quit.
  struct Video {
    Video();
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
  };
  struct Destroy {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
  };

  void open_window();
  void take_events();
  std::optional<Key> take_key();
  void handle(const SDL_Event& event);
  void ring_bells(const Screen& screen, Clock::time_point now);
  void show(const Screen& screen, Clock::time_point now, bool now_or_never);
  void draw_phase(int phase);
  void redraw();
  bool blink_visible(Clock::time_point now) const;
  int wait_timeout_ms(const Screen& screen, Clock::time_point now) const;

  SignalWatch& signals_;
  Fonts fonts_;
  Video video_;
  std::unique_ptr<SDL_Window, Destroy> window_;
  std::unique_ptr<SDL_Renderer, Destroy> renderer_;
  // The picture in each blink phase (shown, hidden), so that blinking only
  // swaps them.
  std::array<std::unique_ptr<SDL_Texture, Destroy>, 2> textures_;
  std::uint32_t signal_event_ = 0;
  std::uint32_t line_event_ = 0;  // the line being watched is readable
  bool line_ready_ = false;
  Tone tone_;
  std::deque<Key> keys_;
  // What the textures were drawn from, to leave an unchanged screen alone.
  std::optional<Screen> drawn_from_;
  bool drawn_flashing_ = false;
  std::array<bool, 2> phase_drawn_{};  // by phase: the texture holds drawn_from_
  int phase_on_show_ = 0;
  Clock::time_point last_drawn_{};
  bool window_stale_ = true;  // the window needs the texture drawn again
  Clock::time_point blink_epoch_ = Clock::now();
  Clock::time_point flash_until_{};
  unsigned long beeps_rung_ = 0;
  // Last: it posts SDL events, so it stops before SDL does.
  std::optional<SignalRelay> relay_;
};

}  // namespace pelm
