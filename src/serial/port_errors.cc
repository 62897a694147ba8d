#include "serial/port_errors.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pelm {
namespace {

using Subject = ErrorDetail::Subject;

Error port_error(int code, std::string what, const std::string& device, std::string reason, std::string advice) {
  return Error(code, ErrorDetail{std::move(what), device, Subject::kDevice, std::move(reason), std::move(advice)});
}

// The group that may use the device, by name; serial ports mostly belong
// to "dialout".
std::string owning_group(const std::string& device) {
  struct stat st{};
  if (::stat(device.c_str(), &st) != 0) return "dialout";
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(4096);
  if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return "dialout";
  return entry.gr_name;
}

std::string permission_advice(const std::string& device) {
  const std::string group = owning_group(device);
  return "Add your user to the group " + group + " (sudo usermod -aG " + group +
         " $USER), then log out and in again";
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
    case EISDIR:
      return not_a_serial_port_error(device, reason);
    default:
      return port_error(kDeviceUnavailable, "cannot open", device, reason, "Check the device, or " + std::string(kFindThePort));
  }
}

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
