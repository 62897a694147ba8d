#pragma once

#include <optional>
#include <stdexcept>

#include "screen/console_device.h"

namespace pelm {

// The device of a screen that is drawn only to be pictured or read, as the
// commands that run without a terminal draw it: it shows nothing, and there
// is nobody to press a key.
class OffscreenDevice final : public ConsoleDevice {
 public:
  void present(const Screen&) override {}
  std::optional<Key> poll_key() override { return std::nullopt; }
  Key wait_key(const Screen&) override { throw std::logic_error("a key was asked for where no one can type"); }
};

}  // namespace pelm
