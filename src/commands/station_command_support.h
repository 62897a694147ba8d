#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/frame.h"
#include "common/raw_frame.h"
#include "commands/station_commands.h"
#include "station/inspection.h"
#include "station/reference.h"

namespace pelm {

// A command line that asks for what cannot be: status 2.
struct UsageProblem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs a station command: its status, or for what it raised, one line on
// standard error ("pelm inspect: ...") and 2 for bad usage, 3 for a
// device, file or history error.
int guarded(std::string_view command, const CommandText& text, const std::function<int()>& run);

// Text from outside (a history written by another program, a file) as it
// may reach a terminal: control characters shown as \xNN.
std::string printable(std::string_view text);

// The frame a scan or a file gave, as the 160 bytes the sensor sends;
// raises pelm::Error naming `source` for values no sensor sends (not whole,
// or beyond 0..255).
RawFrame raw_frame_of(const Frame& frame, const std::string& source);
// The frame of a frame file, or a scan where no file is named.
RawFrame frame_from(const std::string& file, StationServices& services);

// The reference a key names; raises pelm::Error (file not found) naming
// the key when the history has none.
station::Reference stored_reference(const std::string& key_text, StationServices& services);

// The lines of an inspection's outcome: the verdict line, every reason,
// then its figures against the reference's.
std::vector<std::string> outcome_lines(const std::string& headline, const station::Decision& decision,
                                       const station::Reference& reference);
// An inspection as one JSON object, frame included; with its force figures
// where it was calibrated. outside_elements is null where it was not
// counted (a plant's copy from a station that sent no count).
std::string inspection_json(const station::Inspection& inspection);
// "force 41.5 N, peak pressure 96.25 kPa, centre of force at row 8.5,
// column 4.75 (calibration 0123456789abcdef)".
std::string force_line(const station::PartForce& force);

// A part id or station name given on a command line: 1 to 64 printable
// characters without spaces; raises UsageProblem.
void check_label(const std::string& label, const char* what);

// The station's name: the one given (--station or pelm.conf), else this
// computer's, else "station".
std::string station_name(const std::string& given, const std::string& host);

}  // namespace pelm
