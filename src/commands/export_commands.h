#pragma once

#include <string>

#include "commands/command.h"

namespace pelm {

// `pelm export RECORDING [--calibration F] -o OUT.h5`: a recording as an
// HDF5 file. In a build without libhdf5 the command says so and fails.
CommandRow export_row();

// The calibration an export command works under (empty for none), for
// tests; null for any other command.
const std::string* export_calibration_of(const Command& command);

}  // namespace pelm
