/*
 * Turns the text of the pad's options into PadOptions: an empty gains text keeps the spread
 * already there, loads are appended in the order given, and bad text leaves as UsageError.
 */
#include <charconv>
#include <cmath>
#include <variant>

#include "sim/sim_options.h"

namespace pelm::sim {

void read_pad_options(PadOptions& pad, const std::string& gains, const std::vector<std::string>& loads) {
  if (!gains.empty()) {
    double spread = 0.0;
    // Parsing stops at the first character that does not fit, so "0.1x" yields 0.1 and is refused
    // only because end falls short.
    const auto [end, error] = std::from_chars(gains.data(), gains.data() + gains.size(), spread);
    // A gain of 0 or below would be an element that cannot respond at all.
    if (error != std::errc() || end != gains.data() + gains.size() || !(spread >= 0.0 && spread < 1.0)) {
      throw UsageError("--gains needs a spread of at least 0 and below 1, not '" + gains + "'");
    }
    pad.gain_spread = spread;
  }
  for (const std::string& text : loads) {
    auto parsed = parse_pad_load(text);
    if (const auto* why = std::get_if<std::string>(&parsed)) throw UsageError("--load: " + *why);
    pad.loads.push_back(std::get<PadLoad>(parsed));
  }
}

}  // namespace pelm::sim
