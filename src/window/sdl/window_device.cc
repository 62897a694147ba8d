#include "window/sdl/window_device.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include "window/sdl/sdl_keys.h"
#include "window/display.h"
#include "window/frame.h"
#include "window/keys.h"
#include "window/layout.h"

namespace pelm {
namespace {

// The colour display's blink: about 2 Hz, half the time shown.
constexpr auto kBlinkPhase = std::chrono::milliseconds(250);
constexpr auto kFlashLength = std::chrono::milliseconds(100);
// A display shows no more than 60 pictures a second; drawing more often
// only costs the program time while the sensor's bytes arrive.
constexpr auto kFrameInterval = std::chrono::milliseconds(16);
constexpr const char* kTitle = "pelm";

[[noreturn]] void unavailable(const std::string& what) {
  throw WindowUnavailable(what + ": " + SDL_GetError());
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// SDL goes on from a desktop it cannot reach to drivers that draw off
// screen or take over the console's graphics, where the operator would see
// nothing or lose the console: unless SDL_VIDEODRIVER names one, only the
// desktops the environment names are tried.
void keep_to_the_desktop() {
  if (set("SDL_VIDEODRIVER")) return;
  std::string drivers;
  if (set("DISPLAY")) drivers = "x11";
  if (set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// The largest whole factor that leaves a little of the desktop free around
// the window, for its frame and the desktop's panels.
int opening_factor() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return window_scale(usable.w * 9 / 10, usable.h * 9 / 10);
}

}  // namespace

WindowDevice::Video::Video() {
  // The signal watch reads the end signals; SDL must not turn them into
  // quit events of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The program idles at a menu for hours: the screen saver may come on.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_APP_NAME, kTitle);
  keep_to_the_desktop();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) unavailable("SDL cannot open a window");
}

WindowDevice::Video::~Video() { SDL_Quit(); }

WindowDevice::WindowDevice(SignalWatch& signals, Fonts fonts) : signals_(signals), fonts_(std::move(fonts)) {
  open_window();
  signal_event_ = SDL_RegisterEvents(2);
  if (signal_event_ == static_cast<std::uint32_t>(-1)) unavailable("SDL has no event type left");
  line_event_ = signal_event_ + 1;
  SDL_StartTextInput();
  // The program has no use for the mouse; its moves would only wake the waits.
  for (const Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL}) {
    SDL_EventState(type, SDL_IGNORE);
  }
  relay_.emplace(signals_.end_fd(), signal_event_, line_event_);
}

WindowDevice::~WindowDevice() = default;

void WindowDevice::open_window() {
  const int factor = opening_factor();
  window_.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowBaseWidth * factor,
                                 kWindowBaseHeight * factor, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) unavailable("SDL cannot open a window");
  SDL_SetWindowMinimumSize(window_.get(), kWindowBaseWidth, kWindowBaseHeight);
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) unavailable("SDL cannot draw in the window");
  for (auto& texture : textures_) {
    texture.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                    kWindowBaseWidth, kWindowBaseHeight));
    if (!texture) unavailable("SDL cannot make the window's picture");
  }
}

void WindowDevice::take_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) handle(event);
}

void WindowDevice::handle(const SDL_Event& event) {
  if (event.type == signal_event_) {
    // Throws Terminated for the end signal that has come.
    signals_.wait(-1, 0, std::chrono::milliseconds(0));
    relay_->rearm();
    return;
  }
  if (event.type == line_event_) {
    line_ready_ = true;
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      throw Terminated(SIGINT);
    case SDL_KEYDOWN:
      if (is_interrupt(event.key.keysym.sym, event.key.keysym.mod)) throw Terminated(SIGINT);
      if (const auto key = key_from_keydown(event.key.keysym.sym, event.key.keysym.mod)) keys_.push_back(*key);
      break;
    case SDL_TEXTINPUT:
      for (const Key key : keys_from_text(event.text.text)) keys_.push_back(key);
      break;
    case SDL_WINDOWEVENT:
      // Resized, uncovered, restored: whatever it was, drawing again is cheap.
      window_stale_ = true;
      break;
    default:
      break;
  }
}

void WindowDevice::ring_bells(const Screen& screen, Clock::time_point now) {
  if (screen.beeps < beeps_rung_) beeps_rung_ = screen.beeps;  // a different model
  const auto count = static_cast<int>(std::min<unsigned long>(screen.beeps - beeps_rung_, 8));
  beeps_rung_ = screen.beeps;
  if (count > 0 && !tone_.play(count, now)) flash_until_ = now + kFlashLength;
}

bool WindowDevice::blink_visible(Clock::time_point now) const { return (now - blink_epoch_) / kBlinkPhase % 2 == 0; }

// A change presented within a frame interval of the last picture waits
// for the next present() or key wait: the map of a scan fills a byte at a
// time, far faster than a display refreshes.
void WindowDevice::show(const Screen& screen, Clock::time_point now, bool now_or_never) {
  const bool flashing = now < flash_until_;
  const bool changed = !drawn_from_ || !same_window_frame(*drawn_from_, screen) || flashing != drawn_flashing_;
  if (changed && (now_or_never || now - last_drawn_ >= kFrameInterval)) {
    drawn_from_ = screen;
    drawn_flashing_ = flashing;
    phase_drawn_.fill(false);
  }
  if (drawn_from_) {
    const int phase = has_blinking(*drawn_from_) && !blink_visible(now) ? 1 : 0;
    if (!phase_drawn_[phase]) draw_phase(phase);
    if (phase != phase_on_show_) window_stale_ = true;
    phase_on_show_ = phase;
  }
  if (window_stale_) {
    redraw();
    last_drawn_ = now;
  }
}

void WindowDevice::draw_phase(int phase) {
  Image frame = render_window_frame(*drawn_from_, fonts_, phase == 0);
  if (drawn_flashing_) frame = inverted(std::move(frame));
  SDL_UpdateTexture(textures_[phase].get(), nullptr, frame.rgb().data(), frame.width() * 3);
  phase_drawn_[phase] = true;
  window_stale_ = true;
}

void WindowDevice::redraw() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  const Rect place = letterbox(width, height);
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderCopy(renderer_.get(), textures_[phase_on_show_].get(), nullptr, &target);
  SDL_RenderPresent(renderer_.get());
  window_stale_ = false;
}

void WindowDevice::present(const Screen& screen) {
  take_events();
  const Clock::time_point now = Clock::now();
  ring_bells(screen, now);
  show(screen, now, false);
  tone_.settle(now);
}

std::optional<Key> WindowDevice::poll_key() {
  // A zero wait still takes in a Ctrl-C from the terminal that has come.
  signals_.wait(-1, 0, std::chrono::milliseconds(0));
  take_events();
  if (window_stale_) redraw();
  return take_key();
}

std::optional<Key> WindowDevice::take_key() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

// Up to the next moment the picture or the sound device needs looking
// after; -1 (for ever) when nothing is due. Rounded up, so the wait never
// ends just short of it and turns into a round of zero waits.
int WindowDevice::wait_timeout_ms(const Screen& screen, Clock::time_point now) const {
  std::optional<Clock::time_point> due = tone_.deadline();
  auto earliest = [&due](Clock::time_point t) { due = due ? std::min(*due, t) : t; };
  if (has_blinking(screen)) earliest(blink_epoch_ + ((now - blink_epoch_) / kBlinkPhase + 1) * kBlinkPhase);
  if (flash_until_ > now) earliest(flash_until_);
  if (!due) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

Key WindowDevice::wait_key(const Screen& screen) {
  take_events();
  ring_bells(screen, Clock::now());
  for (;;) {
    const Clock::time_point now = Clock::now();
    show(screen, now, true);
    tone_.settle(now);
    if (const std::optional<Key> key = take_key()) return *key;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, wait_timeout_ms(screen, Clock::now())) == 1) {
      handle(event);
      take_events();
    }
  }
}

void WindowDevice::wait_input(const Screen& screen, std::optional<Clock::time_point> deadline, int descriptor) {
  take_events();
  ring_bells(screen, Clock::now());
  line_ready_ = false;
  relay_->watch_line(descriptor);
  for (;;) {
    const Clock::time_point now = Clock::now();
    show(screen, now, true);
    tone_.settle(now);
    if (!keys_.empty() || line_ready_ || (deadline && now >= *deadline)) break;
    int timeout = wait_timeout_ms(screen, now);
    if (deadline) {
      // Rounded up, as the picture's own deadlines are.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
      const int until = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left, 0, 1 << 30));
      timeout = timeout < 0 ? until : std::min(timeout, until);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout) == 1) {
      handle(event);
      take_events();
    }
  }
  // What came on the line is read by the caller; the relay stays off it
  // until the next wait asks again.
  relay_->watch_line(-1);
}

}  // namespace pelm
