#pragma once

#include <optional>
#include <string>

#include "screen/screen.h"

namespace pelm {

// What became of a picture of the screen: the file it went to, and the
// words for the message line either way.
struct SnapshotResult {
  std::optional<std::string> file;  // none when it could not be kept
  std::string message;
};

// Keeps pictures of what the screen shows (F12).
class ScreenSnapshots {
 public:
  virtual ~ScreenSnapshots() = default;
  // A picture of the page on show now, as the display draws it; the message
  // line is no part of it. A failure is a result, never an exception, and
  // leaves nothing behind.
  virtual SnapshotResult save(const Screen& screen) = 0;
};

}  // namespace pelm
