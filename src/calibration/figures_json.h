#pragma once

#include "calibration/force_figures.h"

namespace pelm {

class JsonObject;

// The force figures as the commands print them, the same for every
// command: "pressure_kpa" (160 values in the sensor's order, null for a
// dead element), "total_force_n", "peak_kpa", "peak_element" [row, col],
// "centre_of_force_in" and "centre_of_force_mm" [down, across] from the
// first element's centre, "centre_of_force_element" [row, col] (the three
// null without force), "contact_area_mm2" and "contact_area_sq_in".
void add_force_fields(JsonObject& object, const PressureFrame& pressure, const ForceFigures& figures);

}  // namespace pelm
