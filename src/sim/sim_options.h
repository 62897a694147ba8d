#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/frame_source.h"
#include "sim/line_frames.h"
#include "sim/pad_model.h"

namespace pelm::sim {

// How the simulated sensor behaves.
struct SimOptions {
  std::optional<double> angle_deg;    // fixed angle of the part's edge
  std::optional<double> offset_rows;  // fixed offset of the edge from row 8
  std::vector<RawFrame> replay;       // frames to send in turn instead
  std::vector<std::string> replay_files;  // or the frames of these files (FileReplay)
  bool fast = false;                  // no pacing at the line rate
  bool silent = false;                // never answers
  std::optional<std::uint64_t> hangup_after;  // reply bytes before the line dies
  // A name for the device that goes away when the line dies, as the node of
  // a USB adapter does when it is pulled out; empty for none.
  std::string link;
  std::uint32_t seed = 1;
  // Parts as a production line brings them (--line, --defects, --hold, --gap).
  std::optional<LineOptions> line;
  PadOptions pad;  // a pad with the faults of a real one, under the loads given
};

// The frames the options ask for: replayed ones, or generated parts.
std::unique_ptr<FrameSource> make_frame_source(const SimOptions& options);

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SensorCommandLine {
  SimOptions options;
  std::vector<std::string> replay_files;  // to be checked, then replayed from options.replay_files
  bool help = false;
};

// The pad's options from their words (--gains, each --load); throws UsageError.
void read_pad_options(PadOptions& pad, const std::string& gains, const std::vector<std::string>& loads);

// The options of the stand-alone sensor program; throws UsageError.
SensorCommandLine parse_sensor_command_line(const std::vector<std::string_view>& args);
// The help of the sensor program, which a wrong command line is answered with too.
std::string sensor_usage();

}  // namespace pelm::sim
