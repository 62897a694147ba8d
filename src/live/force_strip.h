#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "calibration/force_figures.h"
#include "live/live_timing.h"

namespace pelm {

// The last minute of total force and centre of force, one column of the
// strip for each slice of it: each slice keeps the latest frame that fell
// in it, so the memory is the same however fast frames come.
class ForceHistory {
 public:
  static constexpr int kColumns = 30;
  static constexpr std::chrono::milliseconds kSpan{60000};
  static constexpr std::chrono::milliseconds kSlice{kSpan / kColumns};

  struct Slice {
    long number = -1;  // which slice of time since the start; -1 for none yet
    float force_n = 0.0F;
    std::optional<CentreOfForce> centre;
  };
  using Columns = std::array<std::optional<Slice>, kColumns>;

  explicit ForceHistory(SteadyTime start) : start_(start) {}
  void add(SteadyTime at, const ForceFigures& figures);
  // Oldest first, the slice of `now` last; nothing where no frame fell.
  Columns columns(SteadyTime now) const;

 private:
  long slice_of(SteadyTime at) const;

  SteadyTime start_;
  std::array<Slice, kColumns> ring_{};
};

// The strip as it shows below the map and the legend, in code page 437:
// a title row with the highest force, three rows of bars for the force
// (half blocks: six steps up to that highest force), then a title row and
// one row each for the centre's distance down and across the pad, shaded
// from light (first element) to full (last).
inline constexpr int kStripTop = 19;
inline constexpr int kStripColumn = 2;
inline constexpr int kStripRows = 7;
inline constexpr int kStripWidth = 37;
using StripLines = std::array<std::string, kStripRows>;
StripLines strip_lines(const ForceHistory::Columns& columns);

}  // namespace pelm
