#include "sensor/sensor_link.h"

#include "common/program.h"
#include "common/sensor_line.h"
#include "common/step_runner.h"
#include "common/steps.h"

namespace pelm {
namespace {

enum class Pass { kRead, kReported, kRestart };

Pass pass_of(StepResult result) {
  return result == StepResult::kRestartScan ? Pass::kRestart : Pass::kReported;
}

// One pass from step 1230: the reply read in full, a reported failure that
// ends the scan, or a restart from the open after the trap closed every
// channel.
Pass startup_pass(SensorLink& link, StepRunner& steps, Frame* reply) {
  StepResult result = steps.run(step::kOpenPort, [&] { link.open(); });
  if (result != StepResult::kDone) return pass_of(result);
  // A failed send is raised with the number of the step after it.
  result = steps.run(step::kStartupSend, [&] { link.send_request(); });
  if (result != StepResult::kDone) return pass_of(result);
  for (int byte = 0; byte < line::kReplyBytes; ++byte) {
    // A failed read is retried by the trap at the same byte, so the count
    // goes on from where it was.
    std::uint8_t raw = 0;
    result = steps.run(step::kStartupRead, [&] { raw = link.read_byte(); });
    if (result != StepResult::kDone) return pass_of(result);
    if (reply != nullptr) reply->set(byte / Frame::kDataCols + 1, byte % Frame::kDataCols + 1, static_cast<float>(raw));
  }
  return Pass::kRead;
}

}  // namespace

void SensorLink::send_request() {
  port_.discard_input();
  port_.write(line::kScanRequest);
}

bool startup_scan(SensorLink& link, StepRunner& steps, Frame* reply) {
  for (;;) {
    switch (startup_pass(link, steps, reply)) {
      case Pass::kRead:
        return true;
      case Pass::kReported:
        return false;
      case Pass::kRestart:
        break;
    }
  }
}

bool startup_scan(Program& program) { return startup_scan(program.sensor, program.trap); }

}  // namespace pelm
