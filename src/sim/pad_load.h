#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "common/frame.h"

namespace pelm::sim {

// The pad's pitch in millimetres: an element is a square of this side, and
// the elements tile the pad without gaps.
inline constexpr double kPitchMm = static_cast<double>(kElementPitch) * 25.4;

// A load pressing on the pad: a rig pressing the whole pad evenly, or a
// known weight standing on a disc. The weight's centre is in element
// coordinates (row 1..16, column 1..10, fractions between), so that it can
// stand anywhere, not only on an element's middle.
struct PadLoad {
  enum class Kind { kUniform, kWeight };
  Kind kind = Kind::kUniform;
  double kpa = 0.0;
  double newtons = 0.0;
  double row = 0.0, col = 0.0;
  double radius_mm = 0.0;
  bool operator==(const PadLoad&) const = default;
};

// uniform:KPA or weight:NEWTONS@ROW,COL,RADIUS_MM; the reason when the text
// is neither or a number is out of bounds.
std::variant<PadLoad, std::string> parse_pad_load(std::string_view text);
std::string pad_load_text(const PadLoad& load);

// The mean pressure over each element's square, in kPa, in the order the
// sensor sends the elements: what each element feels. A disc that reaches
// beyond the pad loses the part that misses it.
using PressureField = std::array<double, Frame::kDataCells>;
PressureField pressure_field(const PadLoad& load);

// The force the field puts on the pad, in newtons.
double field_force_n(const PressureField& field);

}  // namespace pelm::sim
