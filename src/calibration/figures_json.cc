/*
 * Appends the pressures and force figures of one frame to a JSON object the caller owns, computing
 * nothing itself. Figures that do not exist become null, so a reader can tell them from a real 0.
 */
#include "calibration/figures_json.h"

#include <string>
#include <vector>

#include "json/json_text.h"

namespace pelm {
namespace {

std::string pair_json(float first, float second) { return json_array({json_number(first), json_number(second)}); }

}  // namespace

void add_force_fields(JsonObject& object, const PressureFrame& pressure, const ForceFigures& figures) {
  std::vector<std::string> values;
  values.reserve(pressure.size());
  for (const float kpa : pressure) values.push_back(json_number(kpa));  // NaN, a dead element, is null
  const std::optional<CentreOfForce>& centre = figures.centre;
  // Rows count from 1, so peak_row 0 means no pressure and gives null instead of [0, 0]. A missing
  // centre makes all three centre fields null together, while the force, peak and areas are still
  // written as numbers.
  object.field("pressure_kpa", json_array(values))
      .field("total_force_n", json_number(figures.total_force_n))
      .field("peak_kpa", json_number(figures.peak_kpa))
      .field("peak_element", figures.peak_row == 0 ? "null"
                                                   : pair_json(static_cast<float>(figures.peak_row),
                                                               static_cast<float>(figures.peak_col)))
      .field("centre_of_force_in", centre ? pair_json(centre->down_in, centre->across_in) : "null")
      .field("centre_of_force_mm", centre ? pair_json(centre->down_mm, centre->across_mm) : "null")
      .field("centre_of_force_element", centre ? pair_json(centre->row, centre->col) : "null")
      .field("contact_area_mm2", json_number(figures.contact_area_mm2))
      .field("contact_area_sq_in", json_number(figures.contact_area_sq_in));
}

}  // namespace pelm
