// The stand-alone pelm-sensor program, run as the operator runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/posix_serial_port.h"
#include "platform/signal_watch.h"
#include "sensor/sensor_link.h"
#include "sensor_program.h"
#include "test_support.h"

namespace pelm {
namespace {

using testing::SensorProgram;

TEST(SensorProgram, PrintsItsDeviceServesReplaysAndEndsOnSigterm) {
  const std::string file = ::testing::TempDir() + "pelm_sensor_replay.dat";
  {
    std::ofstream out(file, std::ios::binary);
    out << frame_file_for([](int row, int col) { return static_cast<float>(((row - 1) * 10 + col - 1) * 7 % 256); });
  }
  SensorProgram sensor({"--fast", "--replay", file});
  const std::string device = sensor.first_line();
  ASSERT_EQ(device.rfind("/dev/", 0), 0u) << device;

  SignalWatch signals;
  PosixSerialPort port(signals);
  SensorLink link(port, device);
  link.open();
  link.send_request();
  for (int k = 0; k < 160; ++k) ASSERT_EQ(link.read_byte(), (k * 7) % 256) << "byte " << k;
  link.close();
  EXPECT_EQ(sensor.stop_and_wait(SIGTERM), 0);
}

TEST(SensorProgram, BadOptionsShowTheUsageAndExitWith2) {
  SensorProgram sensor({"--angle", "sideways"});
  EXPECT_EQ(sensor.stop_and_wait(0), 2);
  const std::string err = sensor.all_of_stderr();
  EXPECT_NE(err.find("--angle"), std::string::npos);
  EXPECT_NE(err.find("--hangup-after"), std::string::npos);  // the usage follows
}

}  // namespace
}  // namespace pelm
