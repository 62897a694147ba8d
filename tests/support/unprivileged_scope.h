#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace pelm {

// Acts as an unprivileged user for a while, so permission bits count even
// when the tests run as root.
class UnprivilegedScope {
 public:
  static constexpr uid_t kNobody = 65534;
  UnprivilegedScope() : active_(::geteuid() == 0 && ::seteuid(kNobody) == 0) {}
  ~UnprivilegedScope() {
    // The tests after this one would run unprivileged without knowing it.
    if (active_ && ::seteuid(0) != 0) std::abort();
  }
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;
  // True when permission bits now apply to this process.
  bool permissions_apply() const { return active_ || ::geteuid() != 0; }

 private:
  bool active_;
};

}  // namespace pelm
