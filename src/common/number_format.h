#pragma once

#include <string>

namespace pelm {

// The one way numbers appear on screen and in the frame file: a leading space
// (or a minus sign), at most 7 significant digits, no zero before the decimal
// point, exponent form below .01 and from 1E+07 up, one trailing space.
//   17 -> " 17 ", 0.05 -> " .05 ", 0.005041 -> " 5.041E-03 ", -0 -> " 0 "
std::string format_number(float value);

}  // namespace pelm
