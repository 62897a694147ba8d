#include "sensor/sensor_link.h"

#include "common/frame.h"
#include "common/program.h"
#include "common/steps.h"
#include "control/error_trap.h"

namespace pelm {
namespace {

// One pass from step 1230. kNext: the reply was read in full; kRestartScan:
// the trap closed every channel and wants the scan again from the open;
// kAbandon: an error was reported.
Resume startup_pass(SensorLink& link, ErrorTrap& trap) {
  Resume resume = trap.run(step::kOpenPort, [&] { link.open(); });
  if (resume != Resume::kNext) return resume;
  // A failed send is raised with the number of the step after it.
  resume = trap.run(step::kStartupSend, [&] { link.send_request(); });
  if (resume != Resume::kNext) return resume;
  for (int byte = 0; byte < Frame::kDataCells; ++byte) {
    // A failed read is retried by the trap at the same byte, so the count
    // goes on from where it was.
    resume = trap.run(step::kStartupRead, [&] { static_cast<void>(link.read_byte()); });
    if (resume != Resume::kNext) return resume;
  }
  return Resume::kNext;
}

}  // namespace

void SensorLink::send_request() {
  port_.discard_input();
  port_.write(kScanRequest);
}

bool startup_scan(SensorLink& link, ErrorTrap& trap) {
  for (;;) {
    switch (startup_pass(link, trap)) {
      case Resume::kNext:
        return true;
      case Resume::kAbandon:
        return false;
      case Resume::kRestartScan:
        break;
    }
  }
}

bool startup_scan(Program& program) { return startup_scan(program.sensor, program.trap); }

}  // namespace pelm
