/*
 * Turns a scale setting into display levels, legend labels and a short description. A scale is a
 * plain value: parse_color_scale makes it, and widened returns a copy, so an auto scale keeps its
 * highest value only if the caller stores the result and passes it in with the next frame. Levels,
 * labels and text all follow from the same `top`, except for the fixed scale, which uses the level
 * functions of the acquisition screen.
 */
#include "sensor/color_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/number_format.h"

namespace pelm {
namespace {

constexpr float kLevelSteps = static_cast<float>(kTopLevel);  // 15 steps between 16 levels

// Below a top of 15 the levels lie less than 1 apart and whole numbers would repeat: a top of 3
// needs 0.2, 0.4, 0.6.
float rounded_label(float value, float top) {
  if (top >= kLevelSteps) return std::round(value);
  return std::round(value * 10.0F) / 10.0F;
}

// The format_number text without its leading and trailing space.
std::string number_text(float value) {
  std::string text = format_number(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::optional<ColorScale> parse_color_scale(std::string_view text) {
  if (text == "fixed") return ColorScale{};
  if (text == "auto") return ColorScale{ColorScale::Kind::kAuto, ColorScale::kAutoLeast};
  float top = 0.0F;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), top);
  // The whole text must be used up, which rejects "30x". The negated comparison also catches NaN,
  // and from_chars accepts "inf", so that needs its own check.
  if (text.empty() || err != std::errc() || end != text.data() + text.size() || !(top > 0.0F) || std::isinf(top)) {
    return std::nullopt;
  }
  return ColorScale{ColorScale::Kind::kUpTo, top};
}

int scale_level(const ColorScale& scale, float value) {
  if (scale.kind == ColorScale::Kind::kFixed) return display_level(value);
  // The same rounding as the fixed scale: a top of 30 gives 0.5 exactly.
  const float level = value * (kLevelSteps / scale.top) + 0.5F;
  // Both limits are tested before the cast, as converting a float that does not fit an int is
  // undefined.
  if (!(level >= 1.0F)) return 0;  // also NaN
  if (level >= kLevelSteps) return kTopLevel;
  return static_cast<int>(level);
}

ColorScale widened(const ColorScale& scale, const Frame& frame) {
  if (scale.kind != ColorScale::Kind::kAuto) return scale;
  ColorScale wide = scale;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    // Starting from the old top means it can only rise. A NaN cell compares false and leaves it
    // alone.
    for (int col = 1; col <= Frame::kDataCols; ++col) wide.top = std::max(wide.top, frame.at(row, col));
  }
  return wide;
}

LegendLabels scale_labels(const ColorScale& scale) {
  if (scale.kind == ColorScale::Kind::kFixed) return level_numbers();
  LegendLabels labels{};
  for (std::size_t level = 0; level < labels.size(); ++level) {
    labels[level] = rounded_label(static_cast<float>(level) * scale.top / kLevelSteps, scale.top);
  }
  return labels;
}

std::string scale_text(const ColorScale& scale) {
  switch (scale.kind) {
    case ColorScale::Kind::kFixed:
      return "fixed";
    case ColorScale::Kind::kUpTo:
      return "0 to " + number_text(scale.top);
    case ColorScale::Kind::kAuto:
      break;
  }
  // Rounded like the legend, so the text and the top label agree: 44.6 shows as 45 in both.
  return "auto, 0 to " + number_text(rounded_label(scale.top, scale.top));
}

}  // namespace pelm
