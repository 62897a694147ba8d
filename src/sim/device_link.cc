#include "sim/device_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace pelm::sim {

void remove_device_link(const std::string& path, const std::string& device) {
  if (path.empty()) return;
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == device) ::unlink(path.c_str());
}

namespace {

bool later(const timespec& a, const timespec& b) { return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec; }

// A link left by a sensor that was killed before it could remove it: it
// names a device that is gone, or one that was made after the link (the
// pty's number was given to a new line since, this sensor's own or
// another's). A live sensor made its device before its link. Anything else
// of that name is another's.
bool stale_link(const std::string& path, const std::string& device) {
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) return false;  // no link, or none of ours
  if (std::string(target, static_cast<std::size_t>(n)) == device) return true;
  struct stat link{}, named{};
  if (::lstat(path.c_str(), &link) != 0) return false;
  if (::stat(path.c_str(), &named) != 0) return errno == ENOENT;
  return S_ISCHR(named.st_mode) && later(named.st_ctim, link.st_mtim);
}

// The new link is made beside the stale one and put in its place in one
// step, so there is never a moment without a link, nor one to the old device.
void replace_link(const std::string& path, const std::string& device) {
  const std::size_t slash = path.rfind('/');
  const std::string beside = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + "." + std::to_string(::getpid());
  ::unlink(beside.c_str());
  if (::symlink(device.c_str(), beside.c_str()) != 0 || ::rename(beside.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(beside.c_str());
    throw std::system_error(err, std::generic_category(), "cannot make the link " + path);
  }
}

}  // namespace

DeviceLink::DeviceLink(std::string path, const std::string& device) : path_(std::move(path)), device_(device) {
  if (path_.empty()) return;
  if (::symlink(device.c_str(), path_.c_str()) == 0) return;
  const int err = errno;
  if (err != EEXIST || !stale_link(path_, device)) {
    throw std::system_error(err, std::generic_category(), "cannot make the link " + path_);
  }
  replace_link(path_, device);
}

// The server may have removed it already, at a hang-up.
DeviceLink::~DeviceLink() { remove_device_link(path_, device_); }

}  // namespace pelm::sim
