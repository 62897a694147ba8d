/*
 * Checks the errors of a failed open by the code, the detail and pieces of the message, since the
 * full text depends on the system's wording and groups. The first test feeds errno values for a
 * made-up device, the second uses /dev/null and a path that does not exist, and the third changes
 * a real node's group and mode before each call. The last works with or without root rights by
 * choosing groups the process may assign.
 */
#include "serial/port_errors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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
    // The system's own reason must appear beside the advice, whichever branch chose the advice.
    EXPECT_NE(error.message().find(std::strerror(c.err)), std::string::npos);
    EXPECT_NE(error.message().find(c.advice_part), std::string::npos);
  }
}

TEST(PortErrors, PermissionAdviceNamesTheGroupThatOwnsTheDevice) {
  // /dev/null belongs to root's group; a device that is not there to the
  // group serial ports mostly have.
  EXPECT_NE(port_open_error("/dev/null", EACCES).message().find("group root (sudo usermod -aG root $USER)"),
            std::string::npos);
  // stat fails for this path, so the group comes from the defaults in NodeAccess.
  EXPECT_NE(port_open_error("/dev/no-such-port", EACCES).message().find("group dialout"), std::string::npos);
}

// A pseudo-terminal stands in for the port: its node's group and mode are
// set as a serial device's could be, and the advice follows what the group
// may do with it.
TEST(PortErrors, JoiningTheGroupIsAdvisedOnlyWhereTheGroupMayReadAndWrite) {
  // The slave's node exists only while the master is open, so the master is closed after the last
  // case.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string node = ::ptsname(master);
  const std::string kernel = node.substr(node.find_last_of('/') + 1);
  const group* dialout = ::getgrnam("dialout");
  // Only root can count on giving the node to a group it is not in. Otherwise both groups below
  // are the process's own, and just the mode tells the cases apart.
  const bool may_give_away = ::geteuid() == 0 && dialout != nullptr;
  // getgrnam and getgrgid may share one static record, so the gid is read from dialout before the
  // next lookup, and each name is copied into a string at once.
  const gid_t serial_group = may_give_away ? dialout->gr_gid : ::getegid();
  const std::string serial_name = may_give_away ? "dialout" : ::getgrgid(::getegid())->gr_name;
  const gid_t other_group = may_give_away ? 0 : ::getegid();
  const std::string other_name = ::getgrgid(other_group)->gr_name;
  const std::string udev = "a udev rule in /etc/udev/rules.d such as KERNEL==\"" + kernel + "\", GROUP=\"dialout\", MODE=\"0660\"";
  struct Case {
    // The group and mode to set, the pieces the message must hold, and one it must not. The modes
    // cover both rights (0660), none (0600), read only (0640) and write only (0620); only the
    // first leads to joining the node's group.
    gid_t group;
    mode_t mode;
    std::vector<std::string> said;
    std::string not_said;
  } cases[] = {
      {serial_group, 0660, {"Add your user to the group " + serial_name + " (sudo usermod -aG " + serial_name + " $USER)",
                            "log out and in again"}, "udev"},
      {other_group, 0600, {"gives its group " + other_name + " no read and write access (mode 0600)", udev,
                           "sudo usermod -aG dialout $USER"}, "group " + other_name + " (sudo"},
      {other_group, 0640, {"no read and write access (mode 0640)", udev}, "(sudo usermod -aG " + other_name},
      {serial_group, 0620, {"gives its group " + serial_name + " no read and write access (mode 0620)", udev},
       "Add your user to the group " + serial_name},
  };
  for (const Case& c : cases) {
    // An owner of -1 leaves the owner as it is. The changes come before the call because the
    // advice reads the node anew each time.
    ASSERT_EQ(::chown(node.c_str(), static_cast<uid_t>(-1), c.group), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(node.c_str(), c.mode), 0);
    const std::string message = port_open_error(node, EACCES).message();
    SCOPED_TRACE(message);
    EXPECT_EQ(port_open_error(node, EACCES).code(), kPermissionDenied);
    for (const std::string& part : c.said) EXPECT_NE(message.find(part), std::string::npos) << part;
    // Advice of the other kind must be absent: for 0660 no word of udev, for the others no call to
    // join the node's present group.
    EXPECT_EQ(message.find(c.not_said), std::string::npos) << c.not_said;
  }
  ::close(master);
}

}  // namespace
}  // namespace pelm
