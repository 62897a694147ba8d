/*
 * Simulates a pad under load: each element turns pressure into counts along a curve that levels
 * off, with a gain of its own, and read() adds noise and makes bytes. PressedPad holds one such
 * model and a list of loads, and moves to the next load when a newline arrives on its input, which
 * it looks at before each frame. truth_json() writes out the gains, the curve and the noise-free
 * counts behind those frames.
 */
#include "sim/pad_model.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "json/json_text.h"

namespace pelm::sim {
namespace {

// The noise has a stream of its own, so that the gains of a seed stay
// the same whatever is read from the pad.
constexpr std::uint32_t kNoiseStream = 0x9E3779B9U;

std::string numbers_json(const std::array<double, Frame::kDataCells>& values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const double value : values) texts.push_back(json_number(static_cast<float>(value)));
  return json_array(texts);
}

std::string load_json(const PadModel& model, const PadLoad& load) {
  const PressureField field = pressure_field(load);
  std::array<double, Frame::kDataCells> counts{};
  // These counts are neither rounded nor held to a byte, unlike those read() gives.
  for (std::size_t k = 0; k < counts.size(); ++k) counts[k] = model.ideal_counts(k, field[k]);
  JsonObject object;
  object.field("load", json_string(pad_load_text(load)))
      .field("pressure_kpa", numbers_json(field))
      .field("total_force_n", json_number(static_cast<float>(field_force_n(field))));
  if (load.kind == PadLoad::Kind::kWeight) {
    object.field("centre", json_array({json_number(static_cast<float>(load.row)), json_number(static_cast<float>(load.col))}));
  }
  return object.field("counts", numbers_json(counts)).text();
}

}  // namespace

// Gains are drawn in element order from a generator used for nothing else, so the same seed and
// spread give the same pad. A spread of 0.1 gives gains from 0.9 to 1.1; it must not be negative,
// as the distribution needs its bounds in order.
PadModel::PadModel(std::uint32_t seed, double gain_spread, PadResponse response) : response_(response) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> spread(-gain_spread, gain_spread);
  for (double& gain : gains_) gain = 1.0 + spread(random);
}

// No pressure gives 0. With a gain of 1, the knee pressure gives 1 - 1/e, about 63 % of full
// scale, and more pressure only draws nearer to full scale.
double PadModel::ideal_counts(std::size_t k, double kpa) const {
  return response_.full_scale * (1.0 - std::exp(-gains_[k] * kpa / response_.knee_kpa));
}

RawFrame PadModel::read(const PressureField& field, std::mt19937& random) const {
  // Made anew for each frame, so no draw is left over from the last one and the result depends
  // only on the generator's state.
  std::normal_distribution<double> noise(0.0, response_.noise_counts);
  RawFrame frame{};
  for (std::size_t k = 0; k < frame.size(); ++k) {
    const double counts = std::round(ideal_counts(k, field[k]) + noise(random));
    // Clamped before the cast because noise can take an unloaded element below zero, which does
    // not fit a byte.
    frame[k] = static_cast<std::uint8_t>(std::clamp(counts, 0.0, 255.0));
  }
  return frame;
}

// The first load is on the pad from the start; at() throws std::out_of_range when the list is
// empty.
PressedPad::PressedPad(std::uint32_t seed, const PadOptions& options, int input_fd)
    : model_(seed, options.gain_spread),
      options_(options),
      input_fd_(input_fd),
      field_(pressure_field(options.loads.at(0))),
      noise_(seed ^ kNoiseStream) {}

// Whatever the operator has typed by now; the pad never waits for it.
void PressedPad::take_input() {
  if (input_fd_ < 0) return;
  pollfd ready{input_fd_, POLLIN, 0};
  // A timeout of 0 makes poll() return at once, and the loop goes on until nothing is waiting.
  // POLLHUP is let through so that a closed pipe reaches read() and its end is noticed.
  while (::poll(&ready, 1, 0) == 1 && (ready.revents & (POLLIN | POLLHUP)) != 0) {
    char bytes[256];
    const ssize_t n = ::read(input_fd_, bytes, sizeof bytes);
    if (n <= 0) {
      input_fd_ = -1;  // the end of the input: the load stays
      return;
    }
    for (ssize_t i = 0; i < n; ++i) {
      // Each newline moves one load on and other bytes are ignored: two newlines at once go from
      // the first load to the third. At the last load further ones change nothing.
      if (bytes[i] != '\n' || current_ + 1 >= options_.loads.size()) continue;
      field_ = pressure_field(options_.loads[++current_]);
    }
  }
}

// Input is taken first, so a newline already waiting shows in this very frame.
RawFrame PressedPad::next() {
  take_input();
  return model_.read(field_, noise_);
}

// The numbers hold only for frames read from this same model, since the gains differ from seed to
// seed.
std::string truth_json(const PadModel& model, const std::vector<PadLoad>& loads) {
  std::vector<std::string> load_texts;
  for (const PadLoad& load : loads) load_texts.push_back(load_json(model, load));
  const PadResponse& response = model.response();
  const std::string response_text = JsonObject()
                                        .field("full_scale", json_number(static_cast<float>(response.full_scale)))
                                        .field("knee_kpa", json_number(static_cast<float>(response.knee_kpa)))
                                        .field("noise_counts", json_number(static_cast<float>(response.noise_counts)))
                                        .text();
  return JsonObject()
      .field("pitch_mm", json_number(static_cast<float>(kPitchMm)))
      .field("gains", numbers_json(model.gains()))
      .field("response", response_text)
      .field("loads", json_array(load_texts))
      .text();
}

}  // namespace pelm::sim
