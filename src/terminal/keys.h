#pragma once

#include <cstdint>
#include <optional>

#include "screen/console_device.h"

namespace pelm {

// The program's key for what curses read: `function_key` when curses
// decoded a key sequence (KEY_...), otherwise `code` is a typed character.
// Typed characters beyond ASCII become their code page 437 byte; those the
// code page lacks, and a resize notice, are no key.
std::optional<Key> key_from_curses(bool function_key, std::uint32_t code);

}  // namespace pelm
