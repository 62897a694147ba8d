#include "window/sdl/tone.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace pelm {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kPitchHz = 800;
constexpr auto kToneLength = std::chrono::milliseconds(100);
constexpr auto kGapLength = std::chrono::milliseconds(50);
// What the device may still hold once SDL's queue is empty.
constexpr auto kDrainMargin = std::chrono::milliseconds(150);
constexpr std::int16_t kLevel = 6000;  // a quarter of full scale or so

int samples_for(std::chrono::milliseconds length) { return static_cast<int>(kSampleRate * length.count() / 1000); }

std::vector<std::int16_t> tones(int count) {
  const int half_wave = kSampleRate / kPitchHz / 2;
  std::vector<std::int16_t> samples;
  for (int n = 0; n < count; ++n) {
    for (int i = 0; i < samples_for(kToneLength); ++i) samples.push_back((i / half_wave) % 2 == 0 ? kLevel : -kLevel);
    samples.insert(samples.end(), samples_for(kGapLength), 0);
  }
  return samples;
}

}  // namespace

Tone::~Tone() { close(); }

// SDL's audio runs only from a beep until its tones are out: while it runs,
// some of its drivers look for new sound devices every tenth of a second.
bool Tone::open() {
  if (device_ != 0) return true;
  if (no_audio_) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    no_audio_ = true;
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  // No changes allowed: SDL converts if the device differs.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &spec_, 0);
  if (device_ != 0) return true;
  // A machine without a sound device at the first beep has none later
  // either, and each try may have the audio library complain on stderr.
  no_audio_ = true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

void Tone::close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Tone::play(int count, Clock::time_point now) {
  if (count <= 0) return true;
  if (!open()) return false;
  const std::vector<std::int16_t> samples = tones(count);
  if (SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof samples[0])) != 0) {
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  const Clock::time_point end = now + count * (kToneLength + kGapLength) + kDrainMargin;
  if (end > close_at_) close_at_ = end;
  return true;
}

void Tone::settle(Clock::time_point now) {
  if (device_ == 0 || now < close_at_) return;
  if (SDL_GetQueuedAudioSize(device_) > 0) {
    close_at_ = now + kGapLength;  // the device is behind: look again soon
    return;
  }
  close();
}

std::optional<Tone::Clock::time_point> Tone::deadline() const {
  if (device_ == 0) return std::nullopt;
  return close_at_;
}

}  // namespace pelm
