#pragma once

#include <string>

namespace pelm::station {

// Figures as the station's reasons and lists write them, independent of
// the locale: "0.312" with `decimals` places, and "5" or "2.5" with at
// most that many, trailing zeros dropped. A value that is not finite
// shows as "-".
std::string fixed_text(double value, int decimals);
std::string short_text(double value, int decimals);

}  // namespace pelm::station
