#include "terminal/keys.h"

#include <curses.h>

#include "screen/cp437.h"

namespace pelm {
namespace {

constexpr Key kFunctionKeyBase = 256;

std::optional<Key> function_key_code(std::uint32_t code) {
  switch (code) {
    case KEY_ENTER:
      return kKeyEnter;
    case KEY_BACKSPACE:
      return kKeyBackspace;
    case KEY_F(12):
      return kKeyF12;
    case KEY_RESIZE:
      return std::nullopt;
    default:
      return kFunctionKeyBase + static_cast<Key>(code);
  }
}

}  // namespace

std::optional<Key> key_from_curses(bool function_key, std::uint32_t code) {
  if (function_key) return function_key_code(code);
  switch (code) {
    case '\r':
    case '\n':
      return kKeyEnter;
    case '\b':
    case kKeyDelete:  // what most terminals send for Backspace
      return kKeyBackspace;
    default:
      break;
  }
  if (code < 128) return static_cast<Key>(code);
  if (const auto byte = unicode_to_cp437_high(static_cast<char32_t>(code))) return *byte;
  return std::nullopt;
}

}  // namespace pelm
