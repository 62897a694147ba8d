#pragma once

#include <string>
#include <vector>

#include "calibration/calibration.h"

namespace pelm {

// What a calibration holds, in lines for the operator: its id and where it
// went, the pad and the levels, the dead elements by name (r3c4), and what
// a known weight read.
std::vector<std::string> calibration_summary(const Calibration& calibration, const std::string& written_to);

// "r3c4": element k (0..159) by its row and column.
std::string element_name(std::size_t k);

// A number as a person reads it: at most `decimals` after the point, no
// trailing zeros ("20", "31.25").
std::string plain_number(float value, int decimals = 2);

}  // namespace pelm
