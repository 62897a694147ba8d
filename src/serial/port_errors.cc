/*
 * Turns a failed step on the sensor port into an Error that carries the operation, the device, the
 * reason and advice for the operator. The public functions choose code and advice and leave the
 * building to port_error. port_open_error sorts by errno and passes a held device or a directory
 * on to the functions that callers also use directly. Only a refused permission looks at the node
 * itself: its group and mode decide between joining that group and a udev rule.
 */
#include "serial/port_errors.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pelm {
namespace {

using Subject = ErrorDetail::Subject;

Error port_error(int code, std::string what, const std::string& device, std::string reason, std::string advice) {
  return Error(code, ErrorDetail{std::move(what), device, Subject::kDevice, std::move(reason), std::move(advice)});
}

// What the device's node allows its group: the group by name (serial ports
// mostly belong to "dialout"), the permission bits and the name the kernel
// gives the device, for a udev rule to match.
struct NodeAccess {
  // These defaults stand when the node cannot be read: they lead to the plain advice to join
  // dialout, without a udev rule.
  std::string group = "dialout";
  bool group_reads_and_writes = true;
  unsigned mode = 0660;
  std::string kernel_name;
};

// The strings of entry point into buffer, so the name is copied into the result before buffer
// goes. A gid without an entry, or with one too long for 4096 bytes, comes back as its number.
std::string group_name(gid_t gid) {
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(4096);
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::to_string(gid);
  }
  return entry.gr_name;
}

// The node itself, through any links (a /dev/serial/by-id name).
std::string kernel_name(const std::string& device) {
  char resolved[PATH_MAX];
  // A link /dev/serial/by-id/x that leads to /dev/ttyUSB0 gives ttyUSB0. If realpath fails, the
  // path is used as given; without a slash, npos + 1 is 0 and the whole text is the name.
  const std::string path = ::realpath(device.c_str(), resolved) != nullptr ? resolved : device;
  return path.substr(path.find_last_of('/') + 1);
}

NodeAccess node_access(const std::string& device) {
  NodeAccess access;
  access.kernel_name = kernel_name(device);
  struct stat st{};
  // stat follows links too, so group and mode are the device's own, not those of a link to it.
  if (::stat(device.c_str(), &st) != 0) return access;
  access.group = group_name(st.st_gid);
  // Without the file type bits at most four octal digits are left, which fit the 8 bytes in
  // octal().
  access.mode = st.st_mode & 07777U;
  // Both bits must be set: 0660 passes, while 0640 (read only) and 0620 (write only) do not.
  access.group_reads_and_writes = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  return access;
}

std::string octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

// Joining the device's group helps only where that group may read and
// write it; else the device must first be given to a group that may.
std::string permission_advice(const std::string& device) {
  const NodeAccess access = node_access(device);
  const std::string join = "sudo usermod -aG " + std::string(kSerialGroup) + " $USER";
  if (access.group_reads_and_writes) {
    return "Add your user to the group " + access.group + " (sudo usermod -aG " + access.group +
           " $USER), then log out and in again";
  }
  return "The device gives its group " + access.group + " no read and write access (mode " + octal(access.mode) +
         "): a udev rule in /etc/udev/rules.d such as KERNEL==\"" + access.kernel_name + "\", GROUP=\"" +
         std::string(kSerialGroup) + "\", MODE=\"0660\" gives it to " + std::string(kSerialGroup) + "; then " + join +
         ", and log out and in again";
}

}  // namespace

Error port_open_error(const std::string& device, int err) {
  const std::string reason = std::strerror(err);
  switch (err) {
    case EACCES:
    case EPERM:
      return port_error(kPermissionDenied, "cannot open", device, reason, permission_advice(device));
    case EBUSY:
      return port_busy_error(device, reason);
    case ENOENT:
    case ENOTDIR:
      return port_error(kDeviceUnavailable, "cannot open", device, reason,
                        "Plug the sensor's adapter in, or " + std::string(kFindThePort));
    case ENXIO:
    case ENODEV:
    case EIO:
      // The device node is there, the port behind it is not.
      return port_error(kDeviceUnavailable, "cannot open", device, reason,
                        "No port answers there: " + std::string(kFindThePort));
    // Opening a directory for writing fails this way, so the path itself is wrong and plugging in
    // an adapter would not help.
    case EISDIR:
      return not_a_serial_port_error(device, reason);
    default:
      return port_error(kDeviceUnavailable, "cannot open", device, reason, "Check the device, or " + std::string(kFindThePort));
  }
}

// The reason differs by caller: the system's text for EBUSY, or that another program holds the
// advisory lock. The advice is the same for both.
Error port_busy_error(const std::string& device, std::string_view reason) {
  return port_error(kDeviceUnavailable, "cannot open", device, std::string(reason),
                    "Another program holds it: end that program, or set --port to another port");
}

Error not_a_serial_port_error(const std::string& device, std::string_view reason) {
  return port_error(kDeviceUnavailable, "cannot use", device, "not a serial port (" + std::string(reason) + ")",
                    "Choose the sensor's serial port: " + std::string(kFindThePort));
}

Error own_terminal_error(const std::string& device) {
  return port_error(kDeviceUnavailable, "cannot use", device, "it is the terminal pelm runs in",
                    "The sensor needs a port of its own: " + std::string(kFindThePort));
}

Error port_io_error(const std::string& device, std::string_view what, std::string_view reason) {
  return port_error(kDeviceIoError, std::string(what), device, std::string(reason),
                    "Check the cable and that the sensor is on; the next scan opens the port again");
}

}  // namespace pelm
