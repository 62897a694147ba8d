/*
 * Filters the system's host name character by character and cuts the result to 64.
 */
#include "system/host_name.h"

#include <unistd.h>

#include <array>
#include <cctype>

namespace pelm {

std::string host_name() {
  std::array<char, 256> name{};
  std::string kept;
  // The array's last byte stays zero, so even a truncated name is terminated.
  if (::gethostname(name.data(), name.size() - 1) == 0) {
    for (const char c : std::string(name.data())) {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') kept += c;
    }
  }
  return kept.empty() ? "station" : kept.substr(0, 64);
}

}  // namespace pelm
