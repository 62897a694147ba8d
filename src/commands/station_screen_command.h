#pragma once

#include <string>

#include "commands/command.h"
#include "control/options.h"
#include "station_screen/station_screen.h"

namespace pelm {

// `pelm station`: the station screen's row of the command table. It takes
// the terminal and the sensor, opens the history and the reference, and
// runs the screen until q or Esc.
CommandRow station_screen_row();

// What a station command was given, for tests of the command line.
struct StationRequest {
  std::string reference;  // NAME or NAME@VERSION
  std::string station;     // --station: its name in the history; empty: this computer's
  std::string db = "pelm.db";
  std::string display = "terminal";  // --display: terminal or window
  StationScreenOptions screen;
  Options source;
  bool operator==(const StationRequest&) const = default;
};
// Null for any other command.
const StationRequest* station_request(const Command& command);

}  // namespace pelm
