// The stand-alone pelm-sensor program, run as the operator runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/posix_serial_port.h"
#include "system/signal_watch.h"
#include "sensor/sensor_link.h"
#include "support/sensor_program.h"
#include "support/test_support.h"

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

// The name goes with the line, as an adapter's node does when it is pulled
// out, so nobody opens the pty's number once another line has it.
TEST(SensorProgram, ItsLinkGoesWhenTheLineGoesDead) {
  const std::filesystem::path link = std::filesystem::path(::testing::TempDir()) / "pelm_sensor_link";
  std::filesystem::remove(link);
  SensorProgram sensor({"--fast", "--hangup-after", "10", "--link", link.string()});
  const std::string device = sensor.first_line();
  ASSERT_EQ(std::filesystem::read_symlink(link), device);

  SignalWatch signals;
  PosixSerialPort port(signals);
  SensorLink sensor_link(port, link.string());
  sensor_link.open();
  sensor_link.send_request();
  // The hang-up may drop bytes still in the line's buffer; the read fails
  // at the latest after the tenth.
  EXPECT_EQ(error_code([&] {
              for (int k = 0; k <= 10; ++k) static_cast<void>(sensor_link.read_byte());
            }),
            kDeviceIoError);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  sensor_link.close();
  EXPECT_EQ(error_code([&] { sensor_link.open(); }), kDeviceUnavailable);
  EXPECT_EQ(sensor.stop_and_wait(SIGTERM), 0);
}

// A sensor killed outright leaves its link; the next one with that name
// takes it over instead of refusing it.
TEST(SensorProgram, ALinkLeftByAKilledSensorIsTakenOver) {
  const std::filesystem::path link = std::filesystem::path(::testing::TempDir()) / "pelm_sensor_killed_link";
  std::filesystem::remove(link);
  {
    SensorProgram killed({"--fast", "--link", link.string()});
    const std::string device = killed.first_line();  // the link is made by then
    ASSERT_EQ(std::filesystem::read_symlink(link), device);
    EXPECT_EQ(killed.stop_and_wait(SIGKILL), 128 + SIGKILL);
  }
  ASSERT_TRUE(std::filesystem::is_symlink(link));
  SensorProgram next({"--fast", "--link", link.string()});
  const std::string device = next.first_line();
  EXPECT_EQ(std::filesystem::read_symlink(link), device);
  // A reply through the link: it serves, and an end signal ends it as it should.
  SignalWatch signals;
  PosixSerialPort port(signals);
  SensorLink sensor_link(port, link.string());
  sensor_link.open();
  sensor_link.send_request();
  for (int k = 0; k < 160; ++k) static_cast<void>(sensor_link.read_byte());
  sensor_link.close();
  EXPECT_EQ(next.stop_and_wait(SIGTERM), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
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
