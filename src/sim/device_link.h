#pragma once

#include <string>

namespace pelm::sim {

// Removes the link at `path` if it still names `device`: a name given to
// another sensor since is left alone.
void remove_device_link(const std::string& path, const std::string& device);

// A symbolic link to the sensor's device for as long as it serves, like the
// names udev gives a USB adapter. An empty path makes none.
class DeviceLink {
 public:
  // A stale link of that name (left by a sensor that was killed: it names
  // a device that is gone, or one made after the link) is replaced. Throws
  // std::system_error when the link cannot be made (another file of that
  // name is there, or its folder is missing).
  DeviceLink(std::string path, const std::string& device);
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

 private:
  std::string path_;
  std::string device_;
};

}  // namespace pelm::sim
