#include "sensor/sensor_link.h"

namespace pelm {

void SensorLink::send_request() {
  port_.discard_input();
  port_.write(kScanRequest);
}

}  // namespace pelm
