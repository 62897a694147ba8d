/*
 * Turns the text of a load into a PadLoad and back, and a PadLoad into the pressure on each
 * element. Bad text comes back as a sentence for the user in the other half of the variant, not as
 * an exception. A weight is spread by sampling how much of each element its disc covers, then
 * scaled by the force that field_force_n() finds. pressure_field() does no range checks itself and
 * relies on the limits kept while parsing.
 */
#include "sim/pad_load.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace pelm::sim {
namespace {

// A rig or a weight beyond these is no load the pad could take.
constexpr double kMostKpa = 10000.0;
constexpr double kMostNewtons = 10000.0;
constexpr double kMostRadiusMm = 100.0;
// Must stay above zero: pressure_field() divides by the disc's area.
constexpr double kLeastRadiusMm = 0.1;
// Samples along each side of an element when the disc's share of it is
// measured: the share is then right to well under a percent of an element.
constexpr int kSamples = 32;

// The whole text has to be the number: "20kPa" stops at the k and is refused, though value already
// holds 20 by then. from_chars accepts "nan" and "inf", which is why isfinite() is needed.
bool number_of(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Empty pieces are kept, so "8,,6" gives three and an empty text gives one; callers can rely on at
// least one piece. The pieces point into the given text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(by);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::variant<PadLoad, std::string> uniform(std::string_view value) {
  PadLoad load;
  if (!number_of(value, load.kpa) || load.kpa < 0.0 || load.kpa > kMostKpa) {
    return "uniform:KPA needs a pressure of 0 to 10000 kPa, not '" + std::string(value) + "'";
  }
  return load;
}

std::variant<PadLoad, std::string> weight(std::string_view value) {
  const std::string usage = "weight:NEWTONS@ROW,COL,RADIUS_MM, not 'weight:" + std::string(value) + "'";
  const std::vector<std::string_view> at = split(value, '@');
  if (at.size() != 2) return usage;
  const std::vector<std::string_view> where = split(at[1], ',');
  if (where.size() != 3) return usage;
  PadLoad load;
  load.kind = PadLoad::Kind::kWeight;
  if (!number_of(at[0], load.newtons) || !number_of(where[0], load.row) || !number_of(where[1], load.col) ||
      !number_of(where[2], load.radius_mm)) {
    return usage;
  }
  if (load.newtons < 0.0 || load.newtons > kMostNewtons) return "a weight of 0 to 10000 N, not " + std::string(at[0]);
  // Element n reaches from n - 0.5 to n + 0.5, which puts the pad's borders at 0.5 and 16.5 or
  // 10.5. Only the centre is held to them; the disc may hang over.
  if (load.row < 0.5 || load.row > Frame::kDataRows + 0.5 || load.col < 0.5 || load.col > Frame::kDataCols + 0.5) {
    return "the weight's centre must lie on the pad: row 0.5 to 16.5, column 0.5 to 10.5";
  }
  if (load.radius_mm < kLeastRadiusMm || load.radius_mm > kMostRadiusMm) return "a radius of 0.1 to 100 mm";
  return load;
}

// The share of element (row, col) that the disc covers.
double covered_share(const PadLoad& load, int row, int col) {
  const double radius = load.radius_mm / kPitchMm;  // in elements
  int inside = 0;
  for (int i = 0; i < kSamples; ++i) {
    // Samples sit in the middle of their small squares, from 7.515625 to 8.484375 for row 8, so
    // none lies on a border shared by two elements.
    const double r = row - 0.5 + (i + 0.5) / kSamples;
    for (int j = 0; j < kSamples; ++j) {
      const double c = col - 0.5 + (j + 0.5) / kSamples;
      if (std::hypot(r - load.row, c - load.col) <= radius) ++inside;
    }
  }
  return static_cast<double>(inside) / (kSamples * kSamples);
}

}  // namespace

std::variant<PadLoad, std::string> parse_pad_load(std::string_view text) {
  if (text.starts_with("uniform:")) return uniform(text.substr(8));
  if (text.starts_with("weight:")) return weight(text.substr(7));
  return "a load is uniform:KPA or weight:NEWTONS@ROW,COL,RADIUS_MM, not '" + std::string(text) + "'";
}

// Writes the form parse_pad_load() reads. %g keeps six significant digits, so a longer number
// comes back rounded.
std::string pad_load_text(const PadLoad& load) {
  char text[160];
  if (load.kind == PadLoad::Kind::kUniform) {
    std::snprintf(text, sizeof text, "uniform:%g", load.kpa);
  } else {
    std::snprintf(text, sizeof text, "weight:%g@%g,%g,%g", load.newtons, load.row, load.col, load.radius_mm);
  }
  return text;
}

PressureField pressure_field(const PadLoad& load) {
  PressureField field{};
  if (load.kind == PadLoad::Kind::kUniform) {
    field.fill(load.kpa);
    return field;
  }
  const double disc_mm2 = std::numbers::pi * load.radius_mm * load.radius_mm;
  // For 10 N on a radius of 6 mm the area is 113.1 mm² and the pressure 88.4 kPa.
  const double disc_kpa = load.newtons / disc_mm2 * 1000.0;  // N/mm² is MPa
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      field[static_cast<std::size_t>((row - 1) * Frame::kDataCols + col - 1)] = disc_kpa * covered_share(load, row, col);
    }
  }
  // A disc wholly on the pad puts all of its weight there: the sampling's
  // small error in the disc's area is taken out.
  const double radius = load.radius_mm / kPitchMm;
  // A disc over the border is left unscaled, since scaling would put back the force that misses
  // the pad.
  const bool on_pad = load.row - radius >= 0.5 && load.row + radius <= Frame::kDataRows + 0.5 &&
                      load.col - radius >= 0.5 && load.col + radius <= Frame::kDataCols + 0.5;
  const double force = field_force_n(field);
  // A weight of 0 N gives a force of 0, and the division would fill the field with NaN.
  if (on_pad && force > 0.0) {
    for (double& kpa : field) kpa *= load.newtons / force;
  }
  return field;
}

double field_force_n(const PressureField& field) {
  double force = 0.0;
  // One kPa is a thousandth of a newton on each mm².
  for (const double kpa : field) force += kpa * kPitchMm * kPitchMm / 1000.0;
  return force;
}

}  // namespace pelm::sim
