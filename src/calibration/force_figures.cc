/*
 * Sums one pressure frame into force, peak, centre and contact area in a single pass. The centre
 * is the pressure-weighted mean of the row and column numbers, which centre_at then turns into
 * inches and millimetres.
 */
#include "calibration/force_figures.h"

namespace pelm {
namespace {

// kPa on one element's area, in newtons: kPa is 1e-3 N/mm².
constexpr float kNewtonsPerKpa = kElementAreaMm2 / 1000.0F;

}  // namespace

CentreOfForce centre_at(float row, float col) {
  CentreOfForce centre;
  centre.row = row;
  centre.col = col;
  centre.down_in = (row - 1.0F) * kElementPitch;
  centre.across_in = (col - 1.0F) * kElementPitch;
  centre.down_mm = centre.down_in * kMillimetresPerInch;
  centre.across_mm = centre.across_in * kMillimetresPerInch;
  return centre;
}

ForceFigures force_figures(const PressureFrame& pressure) {
  ForceFigures figures;
  float sum_kpa = 0.0F, row_moment = 0.0F, col_moment = 0.0F;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      const float kpa = pressure[static_cast<std::size_t>((row - 1) * Frame::kDataCols + col - 1)];
      // Comparing with NaN is false, so the negated test skips dead elements too; kpa <= 0 would
      // let them through and turn the sums into NaN.
      if (!(kpa > 0.0F)) continue;  // nothing, or a dead element
      sum_kpa += kpa;
      row_moment += kpa * static_cast<float>(row);
      col_moment += kpa * static_cast<float>(col);
      ++figures.contact_elements;
      if (kpa > figures.peak_kpa) {
        figures.peak_kpa = kpa;
        figures.peak_row = row;
        figures.peak_col = col;
      }
    }
  }
  figures.total_force_n = sum_kpa * kNewtonsPerKpa;
  // The guard avoids 0/0. 100 kPa in row 3 and 300 in row 9 put the centre at row 3000/400 = 7.5.
  if (sum_kpa > 0.0F) figures.centre = centre_at(row_moment / sum_kpa, col_moment / sum_kpa);
  figures.contact_area_mm2 = static_cast<float>(figures.contact_elements) * kElementAreaMm2;
  figures.contact_area_sq_in = static_cast<float>(figures.contact_elements) * kElementAreaSqIn;
  return figures;
}

}  // namespace pelm
