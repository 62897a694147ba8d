#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim/pad_load.h"
#include "sim/frame_source.h"

namespace pelm::sim {

// How an element turns pressure into counts: it saturates towards the full
// scale, counts = full_scale * (1 - exp(-gain * kPa / knee_kpa)), and reads
// with noise of this spread (one standard deviation, in counts) before the
// value is rounded and held to 0..255. An unloaded element reads noise
// alone, mostly 0.
struct PadResponse {
  double full_scale = 255.0;
  double knee_kpa = 160.0;
  double noise_counts = 0.7;
};

// What the pad is told on its command line, beside the frame options.
struct PadOptions {
  double gain_spread = 0.2;      // gains spread evenly over 1 ± this
  std::vector<PadLoad> loads;    // the first presses from the start
  bool next_load_on_input = false;  // a line on standard input moves to the next load
  bool print_truth = false;
};

// A pad whose elements differ as a real one's do: each its own gain,
// drawn from the seed, and all the same saturating response.
class PadModel {
 public:
  PadModel(std::uint32_t seed, double gain_spread, PadResponse response = {});

  const std::array<double, Frame::kDataCells>& gains() const { return gains_; }
  const PadResponse& response() const { return response_; }

  // The counts element k would read under `kpa` without noise.
  double ideal_counts(std::size_t k, double kpa) const;
  // One reading of the whole pad, with noise from `random`.
  RawFrame read(const PressureField& field, std::mt19937& random) const;

 private:
  std::array<double, Frame::kDataCells> gains_{};
  PadResponse response_;
};

// Frames of the pad under its loads, one load at a time; the same seed
// gives the same gains and the same noise.
class PressedPad : public FrameSource {
 public:
  PressedPad(std::uint32_t seed, const PadOptions& options, int input_fd = -1);
  RawFrame next() override;
  const PadLoad& load() const { return options_.loads[current_]; }

 private:
  void take_input();

  PadModel model_;
  PadOptions options_;
  int input_fd_;
  std::size_t current_ = 0;
  PressureField field_{};
  std::mt19937 noise_;
};

// What the pad was made of and is pressed with, as JSON for tests to read:
// {"pitch_mm", "gains": [160], "response": {...}, "loads": [{"load",
// "pressure_kpa": [160], "total_force_n", "centre": [row, col] (for a
// weight), "counts": [160] (noise-free)}]}. Element order is the sensor's.
std::string truth_json(const PadModel& model, const std::vector<PadLoad>& loads);

}  // namespace pelm::sim
