#include "control/error_words.h"

#include "common/error.h"

namespace pelm {

std::string error_words(const Error& error) {
  std::string words = error.message();
  if (!words.empty() && words.back() == '.') words.pop_back();
  return words + " (error " + std::to_string(error.code()) + ")";
}

}  // namespace pelm
