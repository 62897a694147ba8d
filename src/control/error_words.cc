/*
 * Joins an error's message and its code into one line, with or without the advice.
 */
#include "control/error_words.h"

#include "common/error.h"

namespace pelm {

std::string error_words(const Error& error) {
  std::string words = error.message();
  // Keeps a full stop from landing before the bracket; back() is undefined on an empty string,
  // hence the check first.
  if (!words.empty() && words.back() == '.') words.pop_back();
  return words + " (error " + std::to_string(error.code()) + ")";
}

std::string error_words_without_advice(const Error& error) {
  ErrorDetail detail = error.detail();
  detail.advice.clear();
  return error_words(Error(error.code(), std::move(detail)));
}

}  // namespace pelm
