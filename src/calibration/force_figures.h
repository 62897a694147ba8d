#pragma once

#include <optional>

#include "calibration/calibration.h"

namespace pelm {

// An element's area: the square of the pitch.
inline constexpr float kMillimetresPerInch = 25.4F;
inline constexpr float kElementAreaSqIn = kElementPitch * kElementPitch;
inline constexpr float kElementAreaMm2 = kElementAreaSqIn * kMillimetresPerInch * kMillimetresPerInch;

// Where the force's centre lies: in elements (row 1..16 and column 1..10,
// with the fractions between), and as distances from the centre of the
// pad's first element, row 1 column 1, down the rows and across the columns.
struct CentreOfForce {
  float row = 0.0F, col = 0.0F;
  float down_in = 0.0F, across_in = 0.0F;
  float down_mm = 0.0F, across_mm = 0.0F;
};

// The figures of one pressure frame. Dead elements count for nothing.
struct ForceFigures {
  float total_force_n = 0.0F;
  float peak_kpa = 0.0F;
  int peak_row = 0, peak_col = 0;  // the first element in row order that holds the peak; 0 with no pressure
  std::optional<CentreOfForce> centre;  // none with no force
  int contact_elements = 0;             // elements above 0 kPa
  float contact_area_mm2 = 0.0F;
  float contact_area_sq_in = 0.0F;
};

ForceFigures force_figures(const PressureFrame& pressure);

// The element coordinates (row, col) as distances from the first element.
CentreOfForce centre_at(float row, float col);

}  // namespace pelm
