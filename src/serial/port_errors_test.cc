#include "serial/port_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace pelm {
namespace {

// Each cause of a failed open has its code and its own advice.
TEST(PortErrors, EachCauseOfAFailedOpenSaysWhatToDo) {
  struct Case {
    int err;
    int code;
    std::string advice_part;
  } cases[] = {
      {EACCES, kPermissionDenied, "then log out and in again"},
      {EPERM, kPermissionDenied, "usermod -aG"},
      {ENOENT, kDeviceUnavailable, "Plug the sensor's adapter in, or set --port (pelm ports or ls /dev/serial/by-id"},
      {EBUSY, kDeviceUnavailable, "Another program holds it"},
      {ENXIO, kDeviceUnavailable, "No port answers there"},
      {EIO, kDeviceUnavailable, "No port answers there"},
      {EISDIR, kDeviceUnavailable, "Choose the sensor's serial port"},
  };
  for (const Case& c : cases) {
    const Error error = port_open_error("/dev/ttyX", c.err);
    SCOPED_TRACE(error.message());
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.detail().subject, "/dev/ttyX");
    EXPECT_EQ(error.detail().subject_kind, ErrorDetail::Subject::kDevice);
    EXPECT_NE(error.message().find(std::strerror(c.err)), std::string::npos);
    EXPECT_NE(error.message().find(c.advice_part), std::string::npos);
  }
}

TEST(PortErrors, PermissionAdviceNamesTheGroupThatOwnsTheDevice) {
  // /dev/null belongs to root's group; a device that is not there to the
  // group serial ports mostly have.
  EXPECT_NE(port_open_error("/dev/null", EACCES).message().find("group root (sudo usermod -aG root $USER)"),
            std::string::npos);
  EXPECT_NE(port_open_error("/dev/no-such-port", EACCES).message().find("group dialout"), std::string::npos);
}

}  // namespace
}  // namespace pelm
