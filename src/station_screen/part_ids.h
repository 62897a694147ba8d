#pragma once

#include <cstddef>
#include <string>

#include "screen/console_device.h"

namespace pelm {

// The id of the part after `id` on a line that numbers its parts: its
// trailing number counted on, as wide as it was or wider ("S-0099" gives
// "S-0100", "A9" gives "A10"); empty for an id that ends in no digit, so
// that the parts after it get the station's own numbers.
std::string next_part_id(const std::string& id);

// The line the operator types a part id on: printable characters other
// than the space, at most kLongest of them; Backspace takes the last back.
class PartIdEntry {
 public:
  static constexpr std::size_t kLongest = 32;

  // False for a key that is not part of the typing (Enter, Escape, ...).
  bool take(Key key);
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace pelm
