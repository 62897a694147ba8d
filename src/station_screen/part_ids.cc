#include "station_screen/part_ids.h"

namespace pelm {

std::string next_part_id(const std::string& id) {
  std::size_t digits = id.size();
  while (digits > 0 && id[digits - 1] >= '0' && id[digits - 1] <= '9') --digits;
  if (digits == id.size()) return "";
  std::string next = id;
  // Carried from the last digit; a carry out of the first one makes the
  // number a digit wider.
  std::size_t at = next.size();
  while (at > digits) {
    --at;
    if (next[at] != '9') {
      ++next[at];
      return next;
    }
    next[at] = '0';
  }
  return next.substr(0, digits) + "1" + next.substr(digits);
}

bool PartIdEntry::take(Key key) {
  if (key == kKeyBackspace || key == kKeyDelete) {
    if (!text_.empty()) text_.pop_back();
    return true;
  }
  if (key > ' ' && key <= '~') {
    if (text_.size() < kLongest) text_ += static_cast<char>(key);
    return true;
  }
  return false;
}

}  // namespace pelm
