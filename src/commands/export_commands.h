#pragma once

#include "commands/command.h"

namespace pelm {

// `pelm export RECORDING -o OUT.h5`: a recording as an HDF5 file. In a
// build without libhdf5 the command says so and fails.
CommandRow export_row();

}  // namespace pelm
