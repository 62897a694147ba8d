// The menu's entry rule against a model of it worked out by the first byte:
// an entry lies above "0" when it starts above '0', or is "0" and more; it
// lies below "7" when it is empty or starts below '7'. Bytes compare as
// unsigned, so an entry starting with 0x80 or above is never accepted.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "control/menu.h"

namespace {

bool accepted_by_model(std::string_view entry) {
  if (entry.empty()) return false;
  const auto first = static_cast<unsigned char>(entry.front());
  const bool above_zero = first > '0' || (first == '0' && entry.size() > 1);
  const bool below_seven = first < '7';
  return above_zero && below_seven;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view entry(reinterpret_cast<const char*>(data), size);
  const bool accepted = pelm::menu_entry_accepted(entry);
  if (accepted != accepted_by_model(entry)) {
    std::fprintf(stderr, "entry of %zu bytes: the menu says %d, the model %d\n", size, accepted ? 1 : 0,
                 accepted_by_model(entry) ? 1 : 0);
    std::abort();
  }
  return 0;
}
