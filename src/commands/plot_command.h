#pragma once

#include <string>

#include "commands/command.h"

namespace pelm {

// `pelm plot RECORDING [--calibration F] -o OUT.png`.
CommandRow plot_row();

struct PlotRequest {
  std::string recording, calibration, output;
  bool operator==(const PlotRequest&) const = default;
};

// The request a plot command was given, for tests; null for any other.
const PlotRequest* plot_request_of(const Command& command);

}  // namespace pelm
