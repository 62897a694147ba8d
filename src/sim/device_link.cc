#include "sim/device_link.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pelm::sim {

void remove_device_link(const std::string& path, const std::string& device) {
  if (path.empty()) return;
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == device) ::unlink(path.c_str());
}

DeviceLink::DeviceLink(std::string path, const std::string& device) : path_(std::move(path)), device_(device) {
  if (path_.empty()) return;
  if (::symlink(device.c_str(), path_.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot make the link " + path_);
  }
}

// The server may have removed it already, at a hang-up.
DeviceLink::~DeviceLink() { remove_device_link(path_, device_); }

}  // namespace pelm::sim
