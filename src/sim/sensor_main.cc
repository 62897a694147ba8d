// pelm-sensor: the simulated tactile sensor on a pseudo-terminal, for
// running the program without the hardware.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "common/outside_text.h"
#include "files/posix_file_system.h"
#include "sim/device_link.h"
#include "sim/frame_replay.h"
#include "sim/pad_model.h"
#include "sim/pty.h"
#include "sim/sensor_server.h"
#include "sim/sim_options.h"

namespace {

constexpr int kUsageExit = 2;

int usage_error(const std::string& message) {
  std::cerr << "pelm-sensor: " << pelm::escape_controls(message) << "\n\n" << pelm::sim::sensor_usage();
  return kUsageExit;
}

}  // namespace

// Failures before the pty is opened, in options or replay files, exit with 2; later ones exit with
// 1.
int main(int argc, char** argv) {
  using namespace pelm::sim;
  SensorCommandLine line;
  try {
    line = parse_sensor_command_line(std::vector<std::string_view>(argv + 1, argv + argc));
    if (line.help) {
      std::cout << sensor_usage();
      return 0;
    }
    // Built from the same seed and spread as a served pad, so its gains match; it ends before any
    // pty is opened.
    if (line.options.pad.print_truth) {
      const PadModel pad(line.options.seed, line.options.pad.gain_spread);
      std::cout << truth_json(pad, line.options.pad.loads) << std::endl;
      return 0;
    }
    pelm::PosixFileSystem files;
    check_replay_files(files, line.replay_files);
    line.options.replay_files = line.replay_files;
  } catch (const UsageError& e) {
    return usage_error(e.what());
  } catch (const std::exception& e) {
    std::cerr << "pelm-sensor: " << pelm::escape_controls(e.what()) << '\n';
    return kUsageExit;
  }
  try {
    Pty pty = Pty::open_raw();
    // Made before the path is printed, so whoever reads that line can already open the link.
    // Declared after pty, it is destroyed first, while the pty is still open.
    const DeviceLink link(line.options.link, pty.slave_path());
    // The flush matters: a reader on a pipe waits for this line while the program goes on serving.
    std::cout << pty.slave_path() << std::endl;
    return serve_until_signal(pty, line.options);
  } catch (const std::exception& e) {
    std::cerr << "pelm-sensor: " << pelm::escape_controls(e.what()) << '\n';
    return 1;
  }
}
